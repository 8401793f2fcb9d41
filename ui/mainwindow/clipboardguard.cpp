#include "ui/mainwindow/clipboardguard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>

namespace keyvale {

ClipboardGuard::ClipboardGuard(QLabel* countdown, QObject* parent)
    : QObject(parent), countdown_(countdown) {
    deadline_.setSingleShot(true);
    ticker_.setInterval(1000);
    connect(&deadline_, &QTimer::timeout, this, &ClipboardGuard::clearNow);
    connect(&ticker_, &QTimer::timeout, this, &ClipboardGuard::tick);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &ClipboardGuard::ownerChanged);
    countdown_->hide();
}

ClipboardGuard::~ClipboardGuard() {
    clearNow();
}

void ClipboardGuard::copy(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard owns the data from here; the pointer goes null when it lets go.
    ours_ = data;
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    end_ = std::chrono::steady_clock::now() + delay_;
    deadline_.start(delay_);
    ticker_.start();
    tick();
    if (countdown_) countdown_->show();
}

// While we own the clipboard it hands back the very data we gave it; after
// another program or another copy took it, it does not.
bool ClipboardGuard::stillOurs() const {
    return ours_ && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == ours_.data();
}

void ClipboardGuard::clearNow() {
    if (stillOurs()) QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    ours_ = nullptr;
    stop();
}

void ClipboardGuard::stop() {
    deadline_.stop();
    ticker_.stop();
    if (!countdown_) return;
    countdown_->hide();
    countdown_->clear();
}

void ClipboardGuard::ownerChanged() {
    if (pending() && !stillOurs()) {
        ours_ = nullptr;
        stop();
    }
}

void ClipboardGuard::tick() {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(end_ - steady_clock::now());
    const auto seconds = std::max<long long>(1, (left.count() + 999) / 1000);
    if (countdown_)
        countdown_->setText(
            QStringLiteral("Скопировано, буфер будет очищен через %1 с").arg(seconds));
}

} // namespace keyvale
