// SIGTERM and SIGHUP as a Qt signal on the event loop. The handler only writes
// a byte into a socket pair (nothing else is safe inside a signal handler);
// a socket notifier on the other end raises `received` on the loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace keyvale {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace keyvale
