#pragma once

#include <QByteArray>
#include <QStringList>

// The target software lists the plate types it offers in one "PlateNames=" line of its
// configuration file: enable texts separated by commas. Registering plates rewrites that line and
// nothing else, so that the rest of the user's configuration comes back exactly as it was.
//
// The file is handled as Latin-1 bytes, one byte per character: the entries then sort in UTF-16
// code-unit order by comparing bytes.
struct PlateNamesRewrite
{
    // False when the content holds no "PlateNames=": there is no line to rewrite, and the caller
    // must leave the file alone.
    bool found = false;
    // The rewritten content, line ends as LF, in the three parts it was cut into: what comes before
    // the line, the new line, and what comes after it (with whole-line copies of the old line
    // rewritten too). They are not joined here, since a large file would then be in memory once
    // more.
    QByteArray before;
    // "PlateNames=" and the sorted entries, without the line end or the CRs before it.
    QByteArray newLine;
    QByteArray after;
};

// content: the configuration file as Latin-1 bytes with LF line ends (VexaConfigFile::decode).
// queuedEnableTexts: enable texts to register, each stored with a leading "," as the controller
// queues them. A text already listed is not added again.
// withdrawnEnableTexts: enable texts to take out of the line wherever they stand.
// The line is the first one that starts with "PlateNames=" (after the byte-order mark, if the file
// has one); without such a line, the text from the first "PlateNames=" anywhere to the end of its
// line. The entries of the new line are sorted by UTF-16 code units, without empty entries.
PlateNamesRewrite rewritePlateNames(QByteArray content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts);
