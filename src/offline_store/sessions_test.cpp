#include <sys/wait.h>

#include <cstdio>
#include <regex>

#include "crypto.h"
#include "test_support.h"

namespace qpos::offline_store::testing {
namespace {

using namespace std::chrono;
using nlohmann::json;

class SessionTest : public StoreTest {
 protected:
  std::string resume_error(const std::string& login, const std::string& secret) {
    auto resumed = store_->resume_session(ResumeSession{login, secret});
    return resumed.ok() ? "ok" : resumed.error().message;
  }
  std::string grant_error(const OnlineSessionGrant& input) {
    auto granted = store_->grant_session(input);
    return granted.ok() ? "ok" : granted.error().message;
  }
  std::string failed_attempts() { return sql("SELECT failed_attempts || ' ' || COALESCE(locked_until, '-') FROM offline_session_grants")[0]; }
  void seed_scope_data() {
    ASSERT_TRUE(store_->cache_put_scoped(CacheWrite{"catalogue", {{"n", 1}}}, std::nullopt).ok());
    ASSERT_TRUE(store_->apply_pull(PullBatch{9, {RemoteChange{OperationKind::CashOpen, "branch:1:cash", 1, {{"v", 1}}, std::nullopt}}}).ok());
    ASSERT_TRUE(store_->enqueue(sale()).ok());
  }
  std::string scope_rows() {
    return sql("SELECT (SELECT COUNT(*) FROM local_projections) || ' ' || (SELECT COUNT(*) FROM read_model_cache) || ' ' || "
               "(SELECT COUNT(*) FROM sync_cursors) || ' ' || (SELECT COUNT(*) FROM outbox)")[0];
  }
};

TEST_F(SessionTest, GrantStoresTheGrantAndActivatesItsScope) {
  auto input = grant_input("tenant-a", "user-a", "  Cajero@Tienda.CO ");
  input.permission_snapshot = json::parse(R"({"z": [1, 2.5], "a": {"y": 1, "b": null}})");
  auto granted = store_->grant_session(input);
  ASSERT_TRUE(granted.ok()) << granted.error().message;
  const OfflineSession& s = granted.value();
  EXPECT_EQ(s.tenant_id, "tenant-a");
  EXPECT_EQ(s.user_id, "user-a");
  EXPECT_EQ(s.device_id, store_->device_id().value());
  EXPECT_EQ(s.permission_snapshot, input.permission_snapshot);
  EXPECT_EQ(s.expires_at, "2025-03-02T14:00:00+00:00");

  EXPECT_EQ(sql("SELECT login_identifier || '|' || permission_snapshot || '|' || issued_at || '|' || last_online_at || "
                "'|' || expires_at || '|' || failed_attempts FROM offline_session_grants"),
            std::vector<std::string>{"cajero@tienda.co|{\"a\":{\"b\":null,\"y\":1},\"z\":[1,2.5]}|"
                                     "2025-03-01T14:00:00+00:00|2025-03-01T14:00:00+00:00|2025-03-02T14:00:00+00:00|0"});
  const std::string verifier = sql("SELECT unlock_hash FROM offline_session_grants")[0];
  EXPECT_TRUE(std::regex_match(verifier, std::regex(R"(\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})")))
      << verifier;
  EXPECT_EQ(sql("SELECT tenant_id || ' ' || user_id || ' ' || activated_at FROM active_offline_session"),
            std::vector<std::string>{"tenant-a user-a 2025-03-01T14:00:00+00:00"});
  EXPECT_TRUE(store_->status().ok());
}

TEST_F(SessionTest, GrantChecksItsInputInOrder) {
  struct Case {
    std::function<void(OnlineSessionGrant&)> change;
    std::string expected;
  } cases[] = {
      {[](auto& g) { g.tenant_id = " "; g.user_id = ""; }, "tenantId must contain between 1 and 128 characters"},
      {[](auto& g) { g.tenant_id = "a\x01"; }, "tenantId cannot contain control characters"},
      {[](auto& g) { g.user_id = std::string(129, 'u'); g.login_identifier = "x"; },
       "userId must contain between 1 and 128 characters"},
      {[](auto& g) { g.login_identifier = " X "; g.offline_unlock_secret = ""; },
       "loginIdentifier must contain between 2 and 254 characters"},
      {[](auto& g) { g.login_identifier = "a\nb"; }, "loginIdentifier cannot contain control characters"},
      {[](auto& g) { g.offline_unlock_secret = "12345"; g.permission_snapshot = json::array(); },
       "offline unlock secret must contain at least 6 characters"},
      {[](auto& g) { g.permission_snapshot = json::array(); g.expires_at = "soon"; }, "JSON payload must be an object"},
      {[](auto& g) { g.expires_at = "2025-03-02"; }, "timestamp must use RFC 3339 format"},
      {[](auto& g) { g.expires_at = "2025-03-01T14:00:00Z"; }, "offline grant expiry must be within the next 30 days"},
      {[](auto& g) { g.expires_at = "2025-02-01T14:00:00Z"; }, "offline grant expiry must be within the next 30 days"},
      {[](auto& g) { g.expires_at = "2025-03-31T14:00:01Z"; }, "offline grant expiry must be within the next 30 days"},
      {[](auto& g) { g.expires_at = "2025-03-31T09:00:00.000000001-05:00"; },
       "offline grant expiry must be within the next 30 days"},
  };
  for (const auto& c : cases) {
    auto input = grant_input();
    c.change(input);
    EXPECT_EQ(grant_error(input), c.expected) << c.expected;
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM offline_session_grants"), std::vector<std::string>{"0"});
  EXPECT_EQ(sql("SELECT COUNT(*) FROM active_offline_session"), std::vector<std::string>{"0"});
  // A secret of exactly six bytes (two of them one character) is enough.
  auto input = grant_input();
  input.offline_unlock_secret = "ñandú";
  EXPECT_EQ(grant_error(input), "ok");
}

TEST_F(SessionTest, GrantExpiryBoundsAndOffsets) {
  auto input = grant_input();
  input.expires_at = "2025-03-31T14:00:00Z";  // exactly 30 days
  EXPECT_EQ(grant_error(input), "ok");
  input.expires_at = "2025-03-31T09:00:00-05:00";
  auto granted = store_->grant_session(input);
  ASSERT_TRUE(granted.ok());
  EXPECT_EQ(granted.value().expires_at, "2025-03-31T14:00:00+00:00");
  input.expires_at = "2025-03-01T14:00:00.001+00:00";
  granted = store_->grant_session(input);
  ASSERT_TRUE(granted.ok());
  EXPECT_EQ(granted.value().expires_at, "2025-03-01T14:00:00.001+00:00");
}

TEST_F(SessionTest, RegrantWithTheSameSnapshotKeepsLocalDataAndADifferentOneClearsIt) {
  grant();
  seed_scope_data();
  grant("tenant-b", "user-a");  // another scope, untouched below
  ASSERT_TRUE(store_->cache_put_scoped(CacheWrite{"catalogue", {{"n", 2}}}, std::nullopt).ok());

  grant();
  EXPECT_EQ(scope_rows(), "2 2 1 1");
  auto input = grant_input();
  input.permission_snapshot = {{"role", "cashier"}};
  ASSERT_TRUE(store_->grant_session(input).ok());
  EXPECT_EQ(scope_rows(), "0 1 0 1");  // the outbox stays; tenant-b's cache entry stays
  EXPECT_EQ(sql("SELECT tenant_id FROM read_model_cache"), std::vector<std::string>{"tenant-b"});
}

TEST_F(SessionTest, RegrantLiftsRevocationAndLockOut) {
  grant();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(resume_error("cajero@tienda.co", "wrong-secret"), "offline unlock secret is invalid");
  ASSERT_TRUE(store_->logout_scoped(true, std::nullopt).ok());
  grant();
  EXPECT_EQ(sql("SELECT failed_attempts || COALESCE(locked_until, '-') || COALESCE(revoked_at, '-') FROM offline_session_grants"),
            std::vector<std::string>{"0--"});
  EXPECT_EQ(resume_error("CAJERO@tienda.co", "secreto-1"), "ok");
}

TEST_F(SessionTest, ResumeFindsTheGrantWhateverTheCaseOfTheLogin) {
  grant("tenant-a", "user-a", "  Cajero@Tienda.CO ");
  reopen();
  auto resumed = store_->resume_session(ResumeSession{"CAJERO@TIENDA.co  ", "secreto-1"});
  ASSERT_TRUE(resumed.ok()) << resumed.error().message;
  EXPECT_EQ(resumed.value().tenant_id, "tenant-a");
  EXPECT_EQ(resumed.value().permission_snapshot, (json{{"role", "owner"}}));
  EXPECT_EQ(resumed.value().expires_at, "2025-03-02T14:00:00+00:00");
  EXPECT_EQ(sql("SELECT tenant_id FROM active_offline_session"), std::vector<std::string>{"tenant-a"});
}

TEST_F(SessionTest, ResumeErrors) {
  grant();
  EXPECT_EQ(resume_error("A", "secreto-1"), "loginIdentifier must contain between 2 and 254 characters");
  EXPECT_EQ(resume_error("cajero@tienda.co", "short"), "offline unlock secret must contain at least 6 characters");
  EXPECT_EQ(resume_error("otro@tienda.co", "secreto-1"), "no active offline grant for this login");
  sql("UPDATE offline_session_grants SET unlock_hash='plain-text'");
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "stored offline unlock verifier is invalid");
  sql("UPDATE offline_session_grants SET locked_until='tomorrow'");
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "timestamp must use RFC 3339 format");
}

TEST_F(SessionTest, FiveWrongSecretsLockTheGrantForFiveMinutes) {
  grant();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(resume_error("cajero@tienda.co", "wrong-secret"), "offline unlock secret is invalid");
    EXPECT_EQ(failed_attempts(), std::to_string(i) + " -");
  }
  clock_.advance(seconds{10});
  EXPECT_EQ(resume_error("cajero@tienda.co", "wrong-secret"), "offline unlock secret is invalid");
  EXPECT_EQ(failed_attempts(), "5 2025-03-01T14:05:10+00:00");

  const std::string blocked = "offline unlock is temporarily blocked after repeated failed attempts";
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), blocked);
  clock_.advance(seconds{299});
  EXPECT_EQ(resume_error("cajero@tienda.co", "wrong-secret"), blocked);
  EXPECT_EQ(failed_attempts(), "5 2025-03-01T14:05:10+00:00");  // not counted during the lock

  clock_.advance(seconds{1});
  EXPECT_EQ(resume_error("cajero@tienda.co", "wrong-secret"), "offline unlock secret is invalid");
  EXPECT_EQ(failed_attempts(), "6 2025-03-01T14:10:10+00:00");  // locks again at once
  clock_.advance(seconds{300});
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "ok");
  EXPECT_EQ(failed_attempts(), "0 -");
}

TEST_F(SessionTest, ResumePicksTheGrantMadeLast) {
  grant("tenant-a", "user-a");
  clock_.advance(seconds{1});
  grant("tenant-b", "user-b");
  clock_.advance(seconds{1});
  auto resumed = store_->resume_session(ResumeSession{"cajero@tienda.co", "secreto-1"});
  ASSERT_TRUE(resumed.ok());
  EXPECT_EQ(resumed.value().tenant_id, "tenant-b");
  // Once tenant-b's grant is revoked, tenant-a's is the one left.
  ASSERT_TRUE(store_->logout_scoped(true, std::nullopt).ok());
  resumed = store_->resume_session(ResumeSession{"cajero@tienda.co", "secreto-1"});
  ASSERT_TRUE(resumed.ok());
  EXPECT_EQ(resumed.value().tenant_id, "tenant-a");
}

TEST_F(SessionTest, ExpiredGrantIsIgnoredByResumeAndFailsScopedOperations) {
  auto input = grant_input();
  input.expires_at = expiry_in(hours{1});
  ASSERT_TRUE(store_->grant_session(input).ok());
  clock_.advance(hours{1});
  EXPECT_EQ(store_->status().error().message, "active offline grant expired or was revoked");
  EXPECT_EQ(store_->enqueue(sale()).error().message, "active offline grant expired or was revoked");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM active_offline_session"), std::vector<std::string>{"1"});
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "no active offline grant for this login");
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  EXPECT_EQ(store_->status().error().message, "no active offline session");
}

TEST_F(SessionTest, ResumeAcceptsVerifiersWithOtherArgon2Parameters) {
  if (std::string(QPOS_ARGON2_EXECUTABLE).empty()) GTEST_SKIP() << "argon2 is not installed";
  grant();
  for (const char* params : {"-t 3 -m 12 -p 1", "-t 1 -k 19456 -p 2", "-t 2 -m 10 -p 4 -l 16"}) {
    const std::string command =
        std::string("printf %s 'otro-secreto' | ") + QPOS_ARGON2_EXECUTABLE + " saltsaltsalt16b -id -e " + params;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    ASSERT_EQ(::pclose(pipe), 0);
    std::string verifier(line);
    verifier.erase(verifier.find_last_not_of("\n") + 1);
    sql("UPDATE offline_session_grants SET unlock_hash='" + verifier + "'");
    EXPECT_EQ(resume_error("cajero@tienda.co", "otro-secreto"), "ok") << verifier;
    EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "offline unlock secret is invalid") << verifier;
  }
}

TEST_F(SessionTest, LogoutWithoutSessionDoesNothing) {
  grant();
  reopen();
  EXPECT_TRUE(store_->logout_scoped(true, std::nullopt).ok());
  EXPECT_TRUE(store_->logout_scoped(true, ExpectedScope{"tenant-z", "user-z"}).ok());
  EXPECT_EQ(sql("SELECT COALESCE(revoked_at, '-') FROM offline_session_grants"), std::vector<std::string>{"-"});
  EXPECT_EQ(store_->logout_scoped(false, ExpectedScope{"", "user-z"}).error().message,
            "tenantId must contain between 1 and 128 characters");
}

TEST_F(SessionTest, LogoutWithAnotherExpectedScopeChangesNothing) {
  grant();
  EXPECT_EQ(store_->logout_scoped(true, ExpectedScope{"tenant-a", "user-b"}).error().message,
            "offline_scope_mismatch: request scope does not match active tenant/user");
  EXPECT_EQ(store_->logout_scoped(true, ExpectedScope{" tenant-a", "user-a"}).error().message,
            "offline_scope_mismatch: request scope does not match active tenant/user");
  EXPECT_TRUE(store_->status().ok());
  EXPECT_TRUE(store_->logout_scoped(false, ExpectedScope{"tenant-a", "user-a"}).ok());
  EXPECT_EQ(store_->status().error().message, "no active offline session");
}

TEST_F(SessionTest, LogoutWithRevokeClearsTheScopeButKeepsTheOutbox) {
  grant();
  seed_scope_data();
  ASSERT_EQ(store_->claim_ready(1).value().size(), 1u);
  clock_.advance(seconds{2});
  ASSERT_TRUE(store_->logout_scoped(true, ExpectedScope{"tenant-a", "user-a"}).ok());
  EXPECT_EQ(scope_rows(), "0 0 0 1");
  EXPECT_EQ(sql("SELECT state || ' ' || last_error || ' ' || next_attempt_at FROM outbox"),
            std::vector<std::string>{"retry_wait session ended before server acknowledgement 2025-03-01T14:00:02+00:00"});
  EXPECT_EQ(sql("SELECT revoked_at FROM offline_session_grants"), std::vector<std::string>{"2025-03-01T14:00:02+00:00"});
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "no active offline grant for this login");
}

TEST_F(SessionTest, LogoutWithoutRevokeKeepsTheGrantUsable) {
  grant();
  seed_scope_data();
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  EXPECT_EQ(scope_rows(), "2 1 1 1");
  EXPECT_EQ(resume_error("cajero@tienda.co", "secreto-1"), "ok");
  EXPECT_EQ(store_->status().value().pending, 1u);
}

}  // namespace
}  // namespace qpos::offline_store::testing
