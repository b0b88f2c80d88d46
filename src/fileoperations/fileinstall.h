#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace Platform {
class RunContext;
}

// The installation of one file out of the resources, and the removal of one that an earlier run
// installed: each leaves either the new state or the old one, never a half-written file, and says
// why when it could not do its part. Paths are native (RunContext::nativePath) unless said
// otherwise.
namespace FileInstall {

// Writes the whole content and flushes it, or returns false with the system's reason in the
// file's errorString().
bool writeAll(QFileDevice &file, const QByteArray &content);

// Puts a resource at a destination, read-only like the resource. An existing file is replaced in
// one step, and stays as it was, permissions included, when that fails. Returns why the file is
// not in place, as a phrase for the update log; empty when it is.
QString installFromResource(const QString &qrcPath, const QString &nativePath);

// Removes a file, read-only as an earlier run left it. Returns why a file stays at the path;
// empty when none does.
QString removeInstalledFile(const QString &nativePath);

// A queued file: the resource at qrcPath installed at workingPath followed by fileName, both in
// Windows form, where run's paths lead.
bool copyFromResource(const Platform::RunContext &run, const QString &workingPath,
                      const QString &fileName, const QString &qrcPath);

} // namespace FileInstall
