#pragma once

#include "runcontext.h"

class QObject;
class QQmlEngine;

// The one place where the QML types, which the engine makes with their default constructors, find
// the run's context: main.cpp makes the context once and hands it to the engine before it loads
// the scene; each type reads it from the engine that made it. Code that makes the types itself
// (tests, tools, benchmarks) hands them a context of its own through their setRunContext().
namespace Platform {

// Stores context in engine's root context, under a name no document uses.
void setQmlRunContext(QQmlEngine *engine, const RunContext &context);

// The context handed to the engine that made object; without one (an object not made by an
// engine, or an engine that was handed none) a RunContext() that lets nothing be written.
RunContext qmlRunContext(const QObject *object);

} // namespace Platform
