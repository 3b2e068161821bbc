#include "database/database.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

TEST(Database, ForeignKeysAreEnforcedAndTransactionsRollBack) {
  auto db = Database::open_connection(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  auto g = (*db)->lock();
  ASSERT_TRUE(g->exec("CREATE TABLE p(id TEXT PRIMARY KEY); CREATE TABLE c(p TEXT REFERENCES p(id));").ok());
  auto ins = g->prepare("INSERT INTO c(p) VALUES (?)");
  ASSERT_TRUE(ins.ok());
  auto st = ins->bind(1, "missing").run();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "FOREIGN KEY constraint failed");

  Status failed = with_transaction(g.conn(), [](Conn& c) -> Status {
    DW_TRY(c.exec("INSERT INTO p VALUES ('a')"));
    return err("stop");
  });
  EXPECT_EQ(failed.error(), "stop");
  auto count = g->prepare("SELECT count(*) FROM p");
  ASSERT_TRUE(count.ok());
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(count->col_int(0), 0);
}

}  // namespace
}  // namespace dw
