// The OK and Cancel buttons of the dialogs: the platform's standard glyphs and
// the translated standard Cancel caption.
#pragma once

class QPushButton;

void makeOkButton(QPushButton& button);
void makeCancelButton(QPushButton& button);
