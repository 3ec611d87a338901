#include "rest/query.h"

#include <gtest/gtest.h>

namespace qpos::service::rest {
namespace {
using nlohmann::json;

TEST(Select, ParsesColumnsAliasesAndEmbeddedResources) {
  auto items = parse_select("role_key, tenant_id, tenant:tenants!inner(display_name, tenant_branding(*))");
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 3u);
  const auto& embed = (*items)[2];
  EXPECT_EQ(embed.alias, "tenant");
  EXPECT_EQ(embed.name, "tenants");
  EXPECT_TRUE(embed.embedded);
  EXPECT_TRUE(embed.inner);
  ASSERT_EQ(embed.children.size(), 2u);
  EXPECT_EQ(embed.children[1].name, "tenant_branding");
  EXPECT_EQ(embed.children[1].children[0].name, "*");

  auto all = parse_select("");
  ASSERT_TRUE(all.ok());
  EXPECT_EQ((*all)[0].name, "*");
}

TEST(Select, RefusesBrokenSyntax) {
  for (const char* text : {"tenants(display_name", "a,,b", "a;drop", "(x)", "a)", "x:"}) {
    auto r = parse_select(text);
    EXPECT_FALSE(r.ok()) << text;
    if (!r.ok()) {
      EXPECT_EQ(r.error().code, "PGRST100") << text;
    }
  }
}

TEST(Filter, ParsesAndMatchesTheSupportedOperators) {
  const json row = {{"role_key", "owner"}, {"status", "active"}, {"logo_path", nullptr}, {"n", 5}};
  struct Case {
    std::string column, expression;
    bool matches;
  };
  const Case cases[] = {
      {"role_key", "eq.owner", true},
      {"role_key", "eq.cashier", false},
      {"role_key", "neq.cashier", true},
      {"role_key", "in.(cashier,owner)", true},
      {"role_key", "in.(\"own,er\",cashier)", false},
      {"role_key", "not.in.(owner)", false},
      {"logo_path", "is.null", true},
      {"logo_path", "eq.x", false},
      {"logo_path", "not.eq.x", false},
      {"n", "eq.5", true},
      {"missing", "is.null", true},
  };
  for (const auto& c : cases) {
    auto f = parse_filter(c.column, c.expression);
    ASSERT_TRUE(f.ok()) << c.expression;
    EXPECT_EQ(matches(row, *f), c.matches) << c.column << "=" << c.expression;
  }
  auto quoted = parse_filter("role_key", "in.(\"a,b\",c)");
  ASSERT_TRUE(quoted.ok());
  EXPECT_EQ(quoted->values, (std::vector<std::string>{"a,b", "c"}));
}

TEST(Filter, RefusesUnknownOperatorsAndColumnExpressions) {
  for (auto [column, expression] : std::vector<std::pair<std::string, std::string>>{
           {"role_key", "like.own*"}, {"role_key", "owner"}, {"role_key", "in.owner"},
           {"logo_path", "is.maybe"}, {"tenants.display_name", "eq.x"}, {"a;b", "eq.x"}}) {
    EXPECT_FALSE(parse_filter(column, expression).ok()) << column << "=" << expression;
  }
}

}  // namespace
}  // namespace qpos::service::rest
