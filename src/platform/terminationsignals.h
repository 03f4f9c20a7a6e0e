#pragma once

#include <QObject>

// SIGTERM, SIGHUP and SIGINT (a shutdown, a logout, Ctrl+C in a terminal) as a Qt signal in
// the event loop, so that the program ends as its Exit does instead of dying with an editor's
// text. Signals the program was started with ignored (nohup) stay ignored. One object at a
// time; nothing is installed where there are no such signals (Windows), where the end of a
// session reaches the program through Qt's session management alone.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();
};
