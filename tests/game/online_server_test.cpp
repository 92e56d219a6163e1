// The game and the score server together: the game's own upload (scramble, tokens, HTTP
// client) reaches a real pellory-scores server on loopback over a real SQLite file, and
// the server's reply fills the game's online board through the game's own parser.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "game_fixture.h"
#include "score_server/http_server.h"
#include "score_server/options.h"
#include "score_server/sqlite_store.h"
#include "toolkit/score_payload.h"

namespace {

using namespace std::chrono_literals;

class OnlineServerTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    // The keyword the game scrambles with, as the server would read it.
    const std::optional<String> setting = ScoreKeywordSetting();
    ASSERT_TRUE(setting.has_value());
    const String keyword = *setting;
    store_ =
        SqliteScoreStore::Open((std::filesystem::current_path() / "scores.db").string(), &error);
    ASSERT_NE(store_, nullptr) << error;
    server_ = ScoreServer::Start(
        *ParseListenAddress("127.0.0.1:0"), *store_,
        std::u16string(keyword.Data(), keyword.Length()), [](const std::string&) {}, ServerLimits{},
        &error);
    ASSERT_NE(server_, nullptr) << error;
    Start();
    game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server_->Port())).c_str());
  }

  void TearDown() override {
    GameFixture::TearDown();
    server_.reset();
    store_.reset();
  }

  // One player's upload through the game, answered and parsed.
  void Upload(const std::string& name, int id, int levels, int rounds) {
    for (int i = 0; i < 13; ++i) KESP_Username[i] = i < int(name.size()) ? name[i] - 32 : 0;
    KESP_UserIDA = 20261212;
    KESP_UserIDB = id;
    KESP_Score[20] = levels;
    KESP_Score[21] = rounds;
    KESP_ForceSend = 1;
    KESP_WebQueue = 0;
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (KESP_WebQueue != 2 && std::chrono::steady_clock::now() < until) {
      Update();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(KESP_WebQueue, 2) << "no answer";
  }

  std::unique_ptr<SqliteScoreStore> store_;
  std::unique_ptr<ScoreServer> server_;
};

TEST_F(OnlineServerTest, UploadsComeBackAsTheBoards) {
  Upload("Ann", 111111111, 12, 2);
  EXPECT_TRUE(KESP_WebReceived.StartsWith(String("OnlineScores"))) << KESP_WebReceived.ToUtf8();
  EXPECT_EQ(KESP_OnlineBoard, 1);
  EXPECT_EQ(KESP_OnName[20].ToUtf8().substr(0, 3), "Ann");
  EXPECT_EQ(KESP_OnScore[20], 12);
  EXPECT_EQ(KESP_OnName[40].ToUtf8().substr(0, 3), "Ann");
  EXPECT_EQ(KESP_OnScore[40], 2);
  EXPECT_EQ(KESP_OnName[21].ToUtf8(), "") << "one player: the other entries stay empty";
  EXPECT_EQ(KESP_OnScore[21], 0);

  // A second player with more levels and fewer full rounds.
  Upload("Bo Q.", 222222222, 30, 1);
  EXPECT_EQ(KESP_OnName[20].ToUtf8().substr(0, 5), "Bo Q.");
  EXPECT_EQ(KESP_OnScore[20], 30);
  EXPECT_EQ(KESP_OnName[21].ToUtf8().substr(0, 3), "Ann");
  EXPECT_EQ(KESP_OnScore[21], 12);
  EXPECT_EQ(KESP_OnName[40].ToUtf8().substr(0, 3), "Ann");
  EXPECT_EQ(KESP_OnScore[40], 2);
  EXPECT_EQ(KESP_OnScore[41], 1);
}

}  // namespace
