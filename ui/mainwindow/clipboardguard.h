// A copied value does not stay on the clipboard: it is cleared after a delay
// and when the program ends, but only while the clipboard still holds what
// this program put there. A status bar label counts the seconds down.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QLabel;
class QMimeData;

namespace keyvale {

class ClipboardGuard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDelay{30'000};

    // `countdown` shows the seconds left; it is hidden while nothing is pending.
    ClipboardGuard(QLabel* countdown, QObject* parent = nullptr);
    // Ending the program clears a value that is still ours.
    ~ClipboardGuard() override;

    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    std::chrono::milliseconds delay() const { return delay_; }

    // Puts `text` on the clipboard (never the primary selection), marked as a
    // secret for clipboard managers, and starts the count again.
    void copy(const QString& text);
    // Clears the clipboard if it still holds our value; stops the count.
    void clearNow();
    bool pending() const { return deadline_.isActive(); }

private:
    bool stillOurs() const;
    void tick();
    void stop();
    void ownerChanged();

    QPointer<QLabel> countdown_; // the window may take it down first
    std::chrono::milliseconds delay_ = kDefaultDelay;
    QPointer<QMimeData> ours_;
    QTimer deadline_;
    QTimer ticker_;
    std::chrono::steady_clock::time_point end_;
};

} // namespace keyvale
