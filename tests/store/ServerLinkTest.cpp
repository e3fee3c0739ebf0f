#include <gtest/gtest.h>

#include <QFile>

#include "core/store/Connection.h"
#include "core/store/Schema.h"
#include "core/store/ServerFolder.h"
#include "core/store/ServerLink.h"
#include "support/TestData.h"
#include "support/TestFolder.h"
#include "support/TestServer.h"

namespace {

QString serverDatabase() {
  TestServer& server = TestServer::shared();
  EXPECT_EQ(server.problem(), QString());
  return server.newDatabase();
}

}  // namespace

TEST(ServerLink, ValuesTravelWholeAndTextsCompareWithoutCaseForEveryLetter) {
  const QString db = serverDatabase();
  ASSERT_FALSE(db.isEmpty());
  ServerLink link;
  link.open(db);
  link.execute(
      QStringLiteral("create extension citext; "
                     "create table t (id bigint, name citext, born date, paid numeric(19,4))"));
  const std::vector<std::vector<Value>> rows = {
      {Value(1), Value(QStringLiteral("O'Brien")), Value(QDate(1931, 3, 15)), Value(1500.5)},
      {Value(2), Value(QStringLiteral("MÜLLER")), Value(), Value()},
      {Value(3), Value(QStringLiteral("ΣΊΣΥΦΟΣ")), Value(QDate(2001, 12, 31)), Value(0.01)}};
  for (const auto& r : rows) link.query(QStringLiteral("insert into t values ($1, $2, $3, $4)"), r);

  const ServerLink::Rows all = link.query(QStringLiteral("select id, name, born, paid from t order by id"));
  EXPECT_EQ(all.columns, (QStringList{"id", "name", "born", "paid"}));
  ASSERT_EQ(all.rows.size(), 3u);
  EXPECT_EQ(all.rows[0][1].toString(), QStringLiteral("O'Brien"));
  EXPECT_EQ(all.rows[0][2].toDate(), QDate(1931, 3, 15));
  EXPECT_DOUBLE_EQ(all.rows[0][3].toDouble(), 1500.5);
  EXPECT_TRUE(all.rows[1][2].isNull());
  EXPECT_EQ(all.rows[2][0].toInt(), 3);

  // Case is ignored for every letter, in comparisons and in LIKE; a quote in a value is a value.
  const struct {
    const char* where;
    QString value;
    qint64 id;
  } finds[] = {{"name = $1", QStringLiteral("müller"), 2},
               {"name like $1", QStringLiteral("mü%"), 2},
               {"name = $1", QStringLiteral("σίσυφοσ"), 3},
               {"name = $1", QStringLiteral("o'brien"), 1}};
  for (const auto& f : finds) {
    SCOPED_TRACE(f.where);
    const auto found =
        link.query(QStringLiteral("select id from t where ") + QLatin1String(f.where), {f.value});
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0][0].toInt(), f.id);
  }
}

TEST(ServerLink, FailuresCarryTheStoresCodesAndTheServersWords) {
  const QString db = serverDatabase();
  ASSERT_FALSE(db.isEmpty());
  const auto codeOf = [](const std::function<void()>& work) {
    try {
      work();
    } catch (const DbError& e) {
      EXPECT_FALSE(e.description().isEmpty());
      return e.code();
    }
    return 0;
  };
  ServerLink link;
  EXPECT_EQ(codeOf([&] { link.open(QStringLiteral("host=/nonexistent/zel dbname=x connect_timeout=2")); }),
            DbError::NotADatabase);
  EXPECT_FALSE(link.isOpen());
  EXPECT_EQ(codeOf([&] { link.open(db + QStringLiteral("x")); }), DbError::NotADatabase);
  EXPECT_EQ(codeOf([&] { link.execute(QStringLiteral("select 1")); }), DbError::Error);

  link.open(db);
  link.execute(QStringLiteral("create table t (id bigint primary key)"));
  link.execute(QStringLiteral("insert into t values (1)"));
  EXPECT_EQ(codeOf([&] { link.execute(QStringLiteral("selct 1")); }), DbError::Error);
  EXPECT_EQ(codeOf([&] { link.execute(QStringLiteral("insert into t values (1)")); }), DbError::Error);

  // A row another connection holds is Locked for a writer that will not wait.
  ServerLink other;
  other.open(db);
  other.execute(QStringLiteral("begin; select * from t where id = 1 for update"));
  EXPECT_EQ(codeOf([&] { link.execute(QStringLiteral("select * from t where id = 1 for update nowait")); }),
            DbError::Locked);
  other.execute(QStringLiteral("rollback"));
}

TEST(ServerLink, AFolderWithZelServerOpensTheServerAndNeverHoldsAPassword) {
  const QString db = serverDatabase();
  ASSERT_FALSE(db.isEmpty());
  TestFolder folder(false);
  const QString pointer = folder.file(QString::fromLatin1(kServerFile));
  writeFile(pointer, "# the office's server\n\n" + db.toUtf8() + "\n");
  EXPECT_EQ(serverOfFolder(folder.path()), db);

  // The first open makes the tables in the empty database; the file is never made.
  Connection cn;
  EXPECT_FALSE(openProgramDatabase(cn, folder.file("zel.mdb")));
  EXPECT_TRUE(cn.isServer());
  EXPECT_TRUE(Schema::isComplete(cn));
  EXPECT_FALSE(QFile::exists(folder.file("zel.mdb")));
  cn.close();

  const auto refusal = [&](const QByteArray& text) {
    writeFile(pointer, text);
    try {
      serverOfFolder(folder.path());
    } catch (const DbError& e) {
      return e.description().contains(QLatin1String("zel.server"));
    }
    return false;
  };
  EXPECT_TRUE(refusal(db.toUtf8() + " password=secret"));
  EXPECT_TRUE(refusal("postgresql://clerk:secret@localhost/zel"));
  EXPECT_TRUE(refusal("host"));
  EXPECT_TRUE(refusal("\n# nothing\n"));
  QFile::remove(pointer);
  EXPECT_EQ(serverOfFolder(folder.path()), QString());
}
