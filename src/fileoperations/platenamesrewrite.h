#pragma once

#include <QString>
#include <QStringList>

// The target software lists the plate types it offers in one "PlateNames=" line of its
// configuration file: enable texts separated by commas. Registering plates rewrites that line and
// nothing else, so that the rest of the user's configuration comes back exactly as it was.
struct PlateNamesRewrite
{
    // False when the content holds no "PlateNames=": there is no line to rewrite, and the caller
    // must leave the file alone.
    bool found = false;
    QString newLine;
    QString content;
};

// content: the configuration file's text with LF line ends.
// queuedEnableTexts: enable texts to register, each stored with a leading "," as the controller
// queues them. A text already listed is not added again.
// withdrawnEnableTexts: enable texts to take out of the line wherever they stand.
// The entries of the new line are sorted by UTF-16 code units, without empty entries.
PlateNamesRewrite rewritePlateNames(const QString &content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts);
