#pragma once

#include "runcontext.h"

#include <QObject>

class QQmlApplicationEngine;

namespace Platform {

// The run's context as the scene gets it. The QML engine makes the scene's objects with their
// default constructors, so main.cpp makes this object once, before it loads the scene, and hands it
// to the main window (handToScene); the main window sets it as the runContext property of each
// object that maps paths. Code that makes those objects itself (tests, tools, benchmarks) hands
// them a RunContext through their setRunContext().
class QmlRunContext : public QObject
{
    Q_OBJECT

public:
    explicit QmlRunContext(const RunContext &context, QObject *parent = nullptr);

    const RunContext &context() const { return m_context; }

private:
    const RunContext m_context;
};

// Hands context to the main window of the scene that engine loads next, as its property
// "theRunContext". The context must outlive the engine.
void handToScene(QQmlApplicationEngine *engine, QmlRunContext *context);

} // namespace Platform
