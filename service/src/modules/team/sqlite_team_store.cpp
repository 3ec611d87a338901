// The team area over SQLite.
#include <algorithm>
#include <set>

#include "common/clock.h"
#include "common/crypto.h"
#include "modules/team/team_access.h"
#include "modules/team/team_store.h"
#include "store/db.h"
#include "store/user_identity.h"

namespace qpos::service {
namespace {
using sql::Db;
using sql::Pool;
using sql::Stmt;
using sql::Transaction;

// Older accesses may lack a display name; the user name (or the e-mail before
// the at sign) stands in so that every card has a title.
std::string fallback_name(const std::string& username, const std::string& email) {
  if (!username.empty()) return username;
  return email.substr(0, email.find('@'));
}

constexpr const char* kOperatorSelect =
    "SELECT u.id, COALESCE(p.display_name, ''), COALESCE(u.username, ''), u.email "
    "FROM tenant_memberships m JOIN users u ON u.id = m.user_id "
    "LEFT JOIN team_member_profiles p ON p.tenant_id = m.tenant_id AND p.user_id = m.user_id "
    "WHERE m.tenant_id = ?1 AND m.status = 'active' AND m.role_key <> 'owner'";

OperatorRecord operator_row(const Stmt& s) {
  OperatorRecord r{s.text(0), s.text(1), s.text(2), s.text(3)};
  if (r.display_name.empty()) r.display_name = fallback_name(r.username, r.email);
  return r;
}

}  // namespace

void team::write_display_name(Db& db, const std::string& tenant_id, const std::string& user_id,
                              const std::string& display_name) {
  Stmt s(db,
         "INSERT INTO team_member_profiles (tenant_id, user_id, display_name, updated_at) "
         "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (tenant_id, user_id) DO UPDATE SET "
         "display_name = excluded.display_name, updated_at = excluded.updated_at");
  s.bind(1, tenant_id).bind(2, user_id).bind(3, display_name).bind(4, rfc3339_now()).run();
}

namespace {

class SqliteTeamStore final : public TeamStore {
 public:
  explicit SqliteTeamStore(Pool& pool) : pool_(pool) {}

  Result<ReportPermissions> report_permissions(const std::string& tenant_id) override {
    auto db = pool_.acquire();
    Transaction snapshot(*db, false);
    return read_permissions(*db, tenant_id);
  }

  Result<ReportPermissions> save_report_permissions(const std::string& tenant_id,
                                                    const ReportPermissions& permissions,
                                                    const std::string& updated_by) override {
    auto db = pool_.acquire();
    Transaction tx(*db);
    std::set<std::pair<std::string, std::string>> unique;
    for (const auto& [user_id, branch_id] : permissions.branches) {
      Stmt branch(*db, "SELECT 1 FROM branches WHERE id = ?1 AND tenant_id = ?2");
      branch.bind(1, branch_id).bind(2, tenant_id);
      if (!branch.step()) return failure(400, "Una de las sucursales asignadas no pertenece a este negocio.");
      if (!is_operator(*db, tenant_id, user_id))
        return failure(400, "Una de las personas con sucursales asignadas no es operador de este negocio.");
      unique.emplace(user_id, branch_id);
    }
    Stmt upsert(*db,
                "INSERT INTO team_report_permissions (tenant_id, operators_can_view_team_sales, "
                "operators_can_view_other_branches, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT (tenant_id) DO UPDATE SET "
                "operators_can_view_team_sales = excluded.operators_can_view_team_sales, "
                "operators_can_view_other_branches = excluded.operators_can_view_other_branches, "
                "updated_by = excluded.updated_by, updated_at = excluded.updated_at");
    upsert.bind(1, tenant_id)
        .bind(2, permissions.operators_can_view_team_sales)
        .bind(3, permissions.operators_can_view_other_branches)
        .bind(4, updated_by)
        .bind(5, rfc3339_now())
        .run();
    Stmt prices(*db,
                "INSERT INTO team_price_permissions (tenant_id, operators_can_change_prices, "
                "operators_max_discount_hundredths) VALUES (?1, ?2, ?3) ON CONFLICT (tenant_id) DO UPDATE SET "
                "operators_can_change_prices = excluded.operators_can_change_prices, "
                "operators_max_discount_hundredths = excluded.operators_max_discount_hundredths");
    prices.bind(1, tenant_id)
        .bind(2, permissions.operators_can_change_prices)
        .bind(3, permissions.operators_max_discount_hundredths)
        .run();
    Stmt clear(*db, "DELETE FROM team_report_branches WHERE tenant_id = ?1");
    clear.bind(1, tenant_id).run();
    for (const auto& [user_id, branch_id] : unique) {
      Stmt add(*db, "INSERT INTO team_report_branches (tenant_id, user_id, branch_id) VALUES (?1, ?2, ?3)");
      add.bind(1, tenant_id).bind(2, user_id).bind(3, branch_id).run();
    }
    auto saved = read_permissions(*db, tenant_id);
    tx.commit();
    return saved;
  }

  Result<std::vector<OperatorRecord>> operators(const std::string& tenant_id) override {
    auto db = pool_.acquire();
    Stmt s(*db, std::string(kOperatorSelect) + " ORDER BY m.created_at, u.id");
    s.bind(1, tenant_id);
    std::vector<OperatorRecord> rows;
    while (s.step()) rows.push_back(operator_row(s));
    auto key = [](const std::string& name) {
      std::string k = name;
      for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return k;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const OperatorRecord& a, const OperatorRecord& b) {
      return key(a.display_name) < key(b.display_name);
    });
    return rows;
  }

  std::optional<OperatorRecord> operator_of(const std::string& tenant_id, const std::string& user_id) override {
    auto db = pool_.acquire();
    Stmt s(*db, std::string(kOperatorSelect) + " AND m.user_id = ?2");
    s.bind(1, tenant_id).bind(2, user_id);
    if (!s.step()) return std::nullopt;
    return operator_row(s);
  }

  Status set_display_name(const std::string& tenant_id, const std::string& user_id,
                          const std::string& display_name) override {
    auto db = pool_.acquire();
    Transaction tx(*db);
    if (!is_operator(*db, tenant_id, user_id)) return failure(404, "No encontramos ese operador en este negocio.");
    write_display_name(*db, tenant_id, user_id, display_name);
    tx.commit();
    return done();
  }

  Status create_operator(const User& user, const std::string& tenant_id, const std::string& role_key,
                         const std::string& display_name) override {
    auto db = pool_.acquire();
    Transaction tx(*db);
    if (auto free = sql::identity_free(*db, user.id, user.email, user.username); !free) return free;
    Stmt u(*db,
           "INSERT INTO users (id, email, username, password_hash, platform_role, created_at) "
           "VALUES (?1, lower(?2), NULLIF(lower(?3), ''), ?4, '', ?5)");
    u.bind(1, user.id).bind(2, user.email).bind(3, user.username).bind(4, user.password_hash);
    u.bind(5, user.created_at.empty() ? rfc3339_now() : user.created_at).run();
    Stmt m(*db,
           "INSERT INTO tenant_memberships (id, tenant_id, user_id, role_key, status, created_at) "
           "VALUES (?1, ?2, ?3, ?4, 'active', ?5)");
    m.bind(1, uuid_v4()).bind(2, tenant_id).bind(3, user.id).bind(4, role_key).bind(5, rfc3339_now()).run();
    write_display_name(*db, tenant_id, user.id, display_name);
    tx.commit();
    return done();
  }

  Status change_identity(const std::string& tenant_id, const std::string& user_id, const std::string& email,
                         const std::string& display_name) override {
    auto db = pool_.acquire();
    Transaction tx(*db);
    if (!is_operator(*db, tenant_id, user_id)) return failure(404, "No encontramos ese operador en este negocio.");
    if (auto free = sql::identity_free(*db, user_id, email, ""); !free) return free;
    Stmt s(*db, "UPDATE users SET email = lower(?2) WHERE id = ?1");
    s.bind(1, user_id).bind(2, email).run();
    write_display_name(*db, tenant_id, user_id, display_name);
    tx.commit();
    return done();
  }

  bool managed_only_by(const std::string& user_id, const std::string& owner_id) override {
    auto db = pool_.acquire();
    Stmt s(*db,
           "SELECT 1 FROM tenant_memberships m WHERE m.user_id = ?1 AND NOT EXISTS ("
           "SELECT 1 FROM tenant_memberships o WHERE o.tenant_id = m.tenant_id AND o.user_id = ?2 "
           "AND o.role_key = 'owner' AND o.status = 'active')");
    s.bind(1, user_id).bind(2, owner_id);
    return !s.step();
  }

 private:
  static bool is_operator(Db& db, const std::string& tenant_id, const std::string& user_id) {
    Stmt s(db,
           "SELECT 1 FROM tenant_memberships WHERE tenant_id = ?1 AND user_id = ?2 "
           "AND status = 'active' AND role_key <> 'owner'");
    s.bind(1, tenant_id).bind(2, user_id);
    return s.step();
  }

  static void write_display_name(Db& db, const std::string& tenant_id, const std::string& user_id,
                                 const std::string& display_name) {
    team::write_display_name(db, tenant_id, user_id, display_name);
  }

  static ReportPermissions read_permissions(Db& db, const std::string& tenant_id) {
    ReportPermissions p;
    const SavedReportPermissions reports = saved_report_permissions(db, tenant_id);
    p.operators_can_view_team_sales = reports.team_sales;
    p.operators_can_view_other_branches = reports.other_branches;
    const SavedPricePermissions prices = saved_price_permissions(db, tenant_id);
    p.operators_can_change_prices = prices.change_prices;
    p.operators_max_discount_hundredths = prices.max_discount_hundredths;
    // Assignments of people who left the team or of removed branches no longer count.
    Stmt b(db,
           "SELECT r.user_id, r.branch_id FROM team_report_branches r "
           "JOIN tenant_memberships m ON m.tenant_id = r.tenant_id AND m.user_id = r.user_id "
           "AND m.status = 'active' AND m.role_key <> 'owner' "
           "JOIN branches br ON br.id = r.branch_id AND br.tenant_id = r.tenant_id "
           "WHERE r.tenant_id = ?1 ORDER BY r.user_id, br.position, r.branch_id");
    b.bind(1, tenant_id);
    while (b.step()) p.branches.emplace_back(b.text(0), b.text(1));
    return p;
  }

  Pool& pool_;
};

}  // namespace

std::shared_ptr<TeamStore> make_sqlite_team_store(sql::Pool& pool) {
  return std::make_shared<SqliteTeamStore>(pool);
}

}  // namespace qpos::service
