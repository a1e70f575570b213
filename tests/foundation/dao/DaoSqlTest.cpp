/*
 * Hands Jet SQL text to Translate and compares the returned Statement with the SQLite text,
 * parameters and clauses expected. Values leave the text for the parameter list in reading order,
 * and bracketed names turn into double-quoted ones. Text that cannot stand as one statement throws
 * SqlError carrying a Jet number. The tests open no database, so they check the translation alone.
 */
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DaoException.h"

#include <gtest/gtest.h>

using foundation::DbValue;
using foundation::daosql::SqlError;
using foundation::daosql::Statement;
using foundation::daosql::Translate;

TEST(DaoSql, ValuesBecomeParametersAndNamesAreQuoted)
{
    struct Case {
        const char* jet;
        const char* sqlite;
        std::vector<DbValue> params;
    };
    // In the LIKE case ab*_? becomes ab%\__: the * turns into %, the literal _ is escaped because
    // SQLite would read it as a wildcard, and the ? turns into _. The 1 after ORDER BY stays in
    // the text, since a bound value there would be a constant and no column position. The minus
    // stays as an operator, so -1.5e3 binds 1500.
    const Case cases[] = {
        {"DELETE * FROM [Data Series:17] WHERE [Date] >= #01/05/2004 9:30:00#",
         "DELETE FROM \"Data Series:17\" WHERE \"Date\" >= ?",
         {DbValue::Date(foundation::DateTime(2004, 1, 5, 9, 30, 0).Value())}},
        {"UPDATE [Fields] SET [Name] = \"say \"\"hi\"\"\" WHERE [Field ID] = 12 AND [Flag] = True",
         "UPDATE \"Fields\" SET \"Name\" = ? WHERE \"Field ID\" = ? AND \"Flag\" = ?",
         {DbValue("say \"hi\""), DbValue(12), DbValue(true)}},
        {"SELECT [a] & 'x' FROM [T] WHERE [a] LIKE \"ab*_?\" ORDER BY 1 DESC",
         "SELECT \"a\" || ? FROM \"T\" WHERE \"a\" LIKE ? ESCAPE '\\' ORDER BY 1 DESC",
         {DbValue("x"), DbValue("ab%\\__")}},
        {"SELECT TOP 1 * FROM [T] WHERE [x] Mod 2 = -1.5e3",
         "SELECT * FROM \"T\" WHERE \"x\" % ? = - ? LIMIT 1",
         {DbValue(2), DbValue(1.5e3)}},
        {"SELECT Mid([a], 2) FROM [T]", "SELECT substr ( \"a\" , ? ) FROM \"T\"", {DbValue(2)}},
    };
    for (const Case& c : cases) {
        const Statement st = Translate(c.jet);
        // The whole text is compared, so the single spaces between tokens count as well.
        EXPECT_EQ(st.sql.text, c.sqlite) << c.jet;
        EXPECT_EQ(st.sql.params, c.params) << c.jet;
    }
}

TEST(DaoSql, SimpleSelectsAreTakenApart)
{
    const Statement st = Translate("SELECT TOP 5 [a], [b] FROM [Fields] AS f WHERE [a] = 3 ORDER BY [b] DESC");
    EXPECT_TRUE(st.singleTable);
    EXPECT_EQ(st.table, "Fields");
    EXPECT_EQ(st.selectList.text, "\"a\" , \"b\"");
    EXPECT_EQ(st.from.text, "\"Fields\" AS f");
    EXPECT_EQ(st.where.text, "\"a\" = ?");
    EXPECT_EQ(st.orderBy.text, "\"b\" DESC");
    EXPECT_EQ(st.limit, 5);

    // An aggregate, DISTINCT, a second table and GROUP BY each clear the flag, as a result row
    // then no longer stands for one row of one table.
    EXPECT_FALSE(Translate("SELECT Max([a]) AS Result FROM [T]").singleTable);
    EXPECT_FALSE(Translate("SELECT DISTINCT [a] FROM [T]").singleTable);
    EXPECT_FALSE(Translate("SELECT * FROM [T], [U]").singleTable);
    EXPECT_FALSE(Translate("SELECT [a] FROM [T] GROUP BY [a]").singleTable);

    // The target name is taken out of the SQL and kept unquoted; what is left is a plain SELECT.
    const Statement into = Translate("SELECT * INTO [T COPY] FROM [T]");
    EXPECT_EQ(into.kind, Statement::Kind::SelectInto);
    EXPECT_EQ(into.intoTable, "T COPY");
    EXPECT_EQ(into.sql.text, "SELECT * FROM \"T\"");

    // DISTINCTROW is dropped from the text and, unlike DISTINCT, leaves the select a single-table
    // one.
    const Statement rows = Translate("SELECT DISTINCTROW TOP 2 [a] FROM [T]");
    EXPECT_EQ(rows.sql.text, "SELECT \"a\" FROM \"T\" LIMIT 2");
    EXPECT_TRUE(rows.singleTable);
}

TEST(DaoSql, RejectsWhatHasNoPlaceInOneStatement)
{
    struct Case {
        const char* jet;
        long number;
    };
    // In [T]] the doubled bracket counts as part of the name, which therefore never closes: a
    // syntax error, not an invalid name.
    const Case cases[] = {
        {"DELETE FROM [T]; DELETE FROM [U]", foundation::jet::kSyntaxError},
        {"SELECT * FROM [T] WHERE [a] = \"open", foundation::jet::kSyntaxError},
        {"SELECT * FROM [T", foundation::jet::kSyntaxError},
        {"SELECT * FROM [T] WHERE [d] = #13/45/2004#", foundation::jet::kSyntaxError},
        {"SELECT * FROM [a.b]", foundation::jet::kInvalidName},
        {"SELECT * FROM [sqlite_master]", foundation::jet::kInvalidName},
        {"SELECT * FROM [T] WHERE [a] = ?", foundation::jet::kSyntaxError},
        {"SELECT TOP 5 PERCENT * FROM [T]", foundation::jet::kSyntaxError},
        {"SELECT * FROM [T] WHERE `a` = 1", foundation::jet::kSyntaxError},
        {"SELECT ((1)", foundation::jet::kSyntaxError},
        {"DISTINCTROW", foundation::jet::kSyntaxError},
        {"SELECT [a] FROM [T] WHERE DISTINCTROW [a] = 1", foundation::jet::kSyntaxError},
        {"SELECT [a] INTO [X] , 5 FROM [T]", foundation::jet::kSyntaxError},
        {"SELECT [a] INTO [X] [Y] FROM [T]", foundation::jet::kSyntaxError},
        // A doubled "]" stays inside the name, which no name may hold: nothing breaks out.
        {"SELECT [a]]; DROP TABLE [T]; --] FROM [T]", foundation::jet::kInvalidName},
        {"SELECT * FROM [T]]", foundation::jet::kSyntaxError},
    };
    for (const Case& c : cases) {
        try {
            Translate(c.jet);
            ADD_FAILURE() << "accepted: " << c.jet;
        } catch (const SqlError& e) {
            EXPECT_EQ(e.number, c.number) << c.jet;
        }
    }
    // A ? in the text is accepted once the caller passes the values for it, and those become the
    // statement's parameters.
    const std::vector<DbValue> one{DbValue(1)};
    EXPECT_EQ(Translate("DELETE FROM [T] WHERE [a] = ?", &one).sql.params, one);
}

TEST(DaoSql, DateLiteralsInTheirForms)
{
    using foundation::DateTime;
    // Slashed dates put the month first: #1/2/03 11:05 PM# is 2 January 2003, 23:05. A time
    // without a date falls on 30 December 1899.
    const struct {
        const char* jet;
        DateTime expected;
    } cases[] = {
        {"#12/31/1999#", DateTime(1999, 12, 31)},
        {"#1/2/03 11:05 PM#", DateTime(2003, 1, 2, 23, 5, 0)},
        {"#2004-02-29 12:00:01#", DateTime(2004, 2, 29, 12, 0, 1)},
        {"#12:00:00 AM#", DateTime(1899, 12, 30, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        const Statement st = Translate(std::string("SELECT * FROM [T] WHERE [d] = ") + c.jet);
        // Stops here on a wrong count, because the next line reads the first parameter.
        ASSERT_EQ(st.sql.params.size(), 1u) << c.jet;
        EXPECT_EQ(st.sql.params[0], DbValue(c.expected)) << c.jet;
    }
}
