#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// For a fault or a setting that must be in place from a process's start (a preloaded library, a
// locale, an option of Qt Test's): runs the current test function again in a new process of this
// test executable, with the given environment and options. Returns true when that run passed;
// *output holds what it printed.
bool rerunCurrentTest(const QProcessEnvironment &environment, QByteArray *output,
                      const QStringList &options = {});
