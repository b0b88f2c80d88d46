#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

// The target software lists the plate types it offers in one "PlateNames=" line of its
// configuration file: enable texts separated by commas. Registering plates rewrites that line and
// nothing else, so that the rest of the user's configuration comes back exactly as it was.
//
// The file is handled as Latin-1 bytes, one byte per character: the entries then sort in UTF-16
// code-unit order by comparing bytes, and a file of many megabytes is never widened to UTF-16.
class PlateNamesRewrite
{
public:
    // False when the content holds no "PlateNames=": there is no line to rewrite, and the caller
    // must leave the file alone.
    bool found() const { return m_found; }

    // "PlateNames=" and the sorted entries, without the line end or the CRs before it.
    QByteArray newLine() const;
    // The whole rewritten content, line ends as LF.
    QByteArray content() const;
    int newLineSize() const { return m_newLineSize; }
    int contentSize() const;

    // Hand the new line or the new content to write(const char *data, int size), piece by piece,
    // without assembling it first: a configuration file may be large.
    template<typename Write>
    void writeNewLine(Write &&write) const;
    template<typename Write>
    void writeContent(Write &&write) const;

private:
    friend PlateNamesRewrite rewritePlateNames(QByteArray, const QStringList &,
                                               const QStringList &);

public:
    struct Entry
    {
        const char *data;
        int size;
    };

private:
    bool m_found = false;
    QByteArray m_old;
    // Where the PlateNames line stands in m_old: its entries end at m_entriesEnd, CRs left over
    // from the line end follow up to m_lineEnd. Whole-line copies of it start at m_copies.
    int m_lineStart = 0;
    int m_entriesEnd = 0;
    int m_lineEnd = 0;
    QVector<int> m_copies;
    // The sorted entries point into m_old, where the line was edited in place, and into m_line,
    // which holds what could not be.
    QByteArray m_line;
    QVector<Entry> m_entries;
    int m_newLineSize = 0;
};

// content: the configuration file as Latin-1 bytes with LF line ends (VexaConfigFile::decode).
// queuedEnableTexts: enable texts to register, each stored with a leading "," as the controller
// queues them. A text already listed is not added again.
// withdrawnEnableTexts: enable texts to take out of the line wherever they stand.
// The line is the first one that starts with "PlateNames="; without such a line, the text from
// the first "PlateNames=" anywhere to the end of its line. The entries of the new line are sorted
// by UTF-16 code units, without empty entries.
// The content is taken by value and its line edited in place: a caller that hands over its only
// reference (std::move) spares a copy of the file.
PlateNamesRewrite rewritePlateNames(QByteArray content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts);

template<typename Write>
void PlateNamesRewrite::writeNewLine(Write &&write) const
{
    static const char key[] = "PlateNames=";
    write(key, int(sizeof key) - 1);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            write(",", 1);
        write(m_entries.at(i).data, m_entries.at(i).size);
    }
}

template<typename Write>
void PlateNamesRewrite::writeContent(Write &&write) const
{
    const char *old = m_old.constData();
    const auto replacement = [&] {
        writeNewLine(write);
        write(old + m_entriesEnd, m_lineEnd - m_entriesEnd);
    };
    write(old, m_lineStart);
    replacement();
    const int oldLineSize = m_lineEnd - m_lineStart;
    int copied = m_lineEnd;
    for (const int copy : m_copies) {
        write(old + copied, copy - copied);
        replacement();
        copied = copy + oldLineSize;
    }
    write(old + copied, m_old.size() - copied);
}
