#pragma once

// Walks the number entries of a page as a user meets them and types into each what it must
// refuse: text, a fraction where an integer is stored, a number beyond the stored type, NaN,
// infinity and a negative number where the field's range forbids one. Each refusal must keep the
// dialog open, name the field and its range in one box, put the focus on the entry and write
// nothing (the whole portfolio file's tables are compared before and after).

#include "database/SchemaDump.h"
#include "dialogs/common/widgets/NumberEntry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace entrywalk {

using dialogs::NumberColumn;
using dialogs::NumberEntry;

// Every table of the file with every row, in rowid order.
inline std::string Snapshot(CDaoDatabase& db)
{
    std::string out;
    for (const auto& table : schemadump::Rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        for (const auto& row :
             schemadump::Rows(db, "SELECT * FROM " + schemadump::Quoted(table[0]) + " ORDER BY rowid")) {
            out += table[0];
            for (const std::string& cell : row)
                out += "|" + cell;
            out += "\n";
        }
    return out;
}

// What the entry must refuse, whatever the page does with an accepted value.
inline std::vector<std::string> RefusedTexts(const NumberEntry& entry)
{
    std::vector<std::string> texts = {"ten", "$10", "nan", "inf", "-infinity"};
    switch (entry.Column()) {
    case NumberColumn::SmallInt:
        texts.insert(texts.end(), {"2.5", "40000", "-40000"});
        break;
    case NumberColumn::Integer:
        texts.insert(texts.end(), {"2.5", "3000000000"});
        break;
    case NumberColumn::Double:
        texts.push_back("1e400");
        break;
    }
    if (entry.Minimum() >= 0)
        texts.push_back("-5");
    return texts;
}

// The entries of the page a user can type into: enabled, shown, and not left to a check of the
// page's own.
inline std::vector<NumberEntry*> TypedEntries(QWidget* page)
{
    std::vector<NumberEntry*> entries;
    for (NumberEntry* entry : page->findChildren<NumberEntry*>())
        if (!entry->OwnCheck() && entry->Edit()->isEnabled() && entry->Edit()->isVisibleTo(page))
            entries.push_back(entry);
    return entries;
}

// As a user does: into the entry (leaving the one before), over its whole text.
inline void Retype(NumberEntry* entry, const QString& text)
{
    entry->Edit()->setFocus(Qt::MouseFocusReason);
    entry->Edit()->selectAll();
    entry->Edit()->del();
    QTest::keyClicks(entry->Edit(), text);
}

// For every typed entry of the page (shown in an active window) and each text it must refuse:
// pressOk (the dialog's OK; true when it closed) refuses, one box names the field, the focus is on
// the entry and the snapshot stays. The entry's own text is typed back afterwards. The entries
// walked, by field name. Boxes is the tests' dialog services (their Boxes() each with a text).
template <typename Boxes>
std::vector<std::string> ExpectRefusals(QWidget* page, Boxes& boxes, const std::function<bool()>& pressOk,
                                        const std::function<std::string()>& snapshot)
{
    std::vector<std::string> walked;
    const std::string before = snapshot();
    for (NumberEntry* entry : TypedEntries(page)) {
        const QString original = entry->Text();
        const std::string field = entry->Field().toStdString();
        walked.push_back(field);
        EXPECT_FALSE(field.empty()) << "an entry without a name on " << page->objectName().toStdString();
        for (const std::string& text : RefusedTexts(*entry)) {
            SCOPED_TRACE(field + ": " + text);
            Retype(entry, QString::fromStdString(text));
            const std::size_t shown = boxes.Boxes().size();
            EXPECT_FALSE(pressOk()) << "the dialog closed";
            EXPECT_EQ(boxes.Boxes().size(), shown + 1);
            const std::string message = boxes.Boxes().size() > shown ? boxes.Boxes().back().text : std::string();
            EXPECT_EQ(message.rfind(field + " must be a", 0), 0u) << message;
            EXPECT_TRUE(entry->Edit()->hasFocus());
            EXPECT_EQ(entry->Text().toStdString(), text) << "the typed text stays";
            EXPECT_EQ(snapshot(), before) << "a refused value wrote rows";
        }
        Retype(entry, original);
    }
    return walked;
}

} // namespace entrywalk
