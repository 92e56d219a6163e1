// Online scores: the upload as the score server receives it, the reply parsed into the
// online board, and the one-upload-at-a-time rule; against real loopback servers, driven
// through the game's own updates.
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "game_fixture.h"
#include "net/http.h"
#include "support/loopback_server.h"
#include "toolkit/scrambler.h"

namespace {

using namespace std::chrono_literals;

class OnlineTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Start();
  }

  static void SetName(const std::string& name) {
    for (int i = 0; i < 13; ++i) KESP_Username[i] = i < int(name.size()) ? name[i] - 32 : 0;
  }

  // Updates (a millisecond apart in real time) until `done` or 5 s pass.
  template <class Done>
  bool UpdateUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < until) {
      Update();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }

  static std::string Head(const std::string& request_line) {
    const std::size_t space = request_line.find(' ');
    return request_line.substr(space + 1, request_line.find(" HTTP/1.0") - space - 1);
  }
};

TEST_F(OnlineTest, ReplyFillsTheBoardAndMissingFieldsReadAsEmpty) {
  std::string full = "OnlineScores";
  for (int b = 0; b < 2; ++b) {
    for (int e = 0; e < 5; ++e) {
      full += "{" + std::to_string(e + 1) + "{P" + std::to_string(b) + std::to_string(e) + "{" +
              std::to_string(100 * b + e) + "{x";
    }
    if (b == 0) full += "{a{b";
  }
  struct Case {
    const char* name;
    std::string reply;
    int board;
    std::string name20, name44;  // first entry of board 1, last of board 2
    int score20, score44;
  };
  const Case cases[] = {
      {"full", full, 1, "P00", "P14", 0, 104},
      {"short", "OnlineScores{1{Ann{  42abc", 1, "Ann", "", 42, 0},
      {"only the word", "OnlineScores", 1, "", "", 0, 0},
      {"empty score", "OnlineScores{1{Bo{{", 1, "Bo", "", 0, 0},
      {"more before the first brace", "OnlineScoresX{1{Cy{9", 0, "old", "old", 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KESP_OnName[20] = KESP_OnName[44] = String("old");
    KESP_OnScore[20] = KESP_OnScore[44] = 7;
    KESP_CanSend = 0;
    game->p_ManageOnline(String(c.reply.c_str()));
    EXPECT_EQ(KESP_OnlineBoard, c.board);
    EXPECT_EQ(KESP_CanSend, 1);
    EXPECT_EQ(KESP_OnName[20].ToUtf8(), c.name20);
    EXPECT_EQ(KESP_OnName[44].ToUtf8(), c.name44);
    EXPECT_EQ(KESP_OnScore[20], c.score20);
    EXPECT_EQ(KESP_OnScore[44], c.score44);
  }
}

TEST_F(OnlineTest, ForcedUploadReachesTheServerAndItsReplyFillsTheBoard) {
  // Two boards of one record and four empty ones each, fields 21 and 22 between them.
  std::string empty_records;
  for (int i = 0; i < 4; ++i) empty_records += "{{{{";
  const std::string body = "OnlineScores{1{Ann          {42{x" + empty_records + "{a{b" +
                           "{1{Ann          {3{x" + empty_records;
  LoopbackServer server([&](LoopbackServer& s, int fd) {
    s.ReadHead(fd);
    LoopbackServer::SendPieces(fd, "HTTP/1.0 200 OK\r\n\r\n" + body, 7);
  });
  game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server.port())).c_str());
  SetName("Ann");
  KESP_Score[20] = 42;
  KESP_Score[21] = 3;
  KESP_ForceSend = 1;
  Update();
  EXPECT_EQ(KESP_ForceSend, 0);
  EXPECT_EQ(KESP_CanSend, 0) << "an upload is in flight";
  EXPECT_EQ(KESP_WebQueue, 1);
  ASSERT_TRUE(UpdateUntil([] { return KESP_WebQueue == 2; }));

  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  const std::string prefix = "GET /Scores.php?Game=0516&Score=";
  EXPECT_EQ(request.substr(0, prefix.size()), prefix);
  EXPECT_NE(request.find(" HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"), std::string::npos);
  // The scrambled payload carries none of the reserved characters.
  const std::string payload =
      request.substr(prefix.size(), request.find(" HTTP/1.0") - prefix.size());
  EXPECT_EQ(payload.find_first_of(" {}&#%?+\"'<>|\\^`$,/"), std::string::npos) << payload;

  EXPECT_EQ(KESP_WebReceived.ToUtf8(), body);
  EXPECT_EQ(KESP_CanSend, 1);
  EXPECT_EQ(KESP_OnlineBoard, 1);
  EXPECT_EQ(KESP_OnName[20].ToUtf8(), "Ann          ");
  EXPECT_EQ(KESP_OnScore[20], 42);
  EXPECT_EQ(KESP_OnScore[40], 3);
}

TEST_F(OnlineTest, NoUploadWithoutANameOrWhileOneIsInFlight) {
  LoopbackServer server([](LoopbackServer& s, int fd) {
    s.ReadHead(fd);
    s.Stall();
  });
  game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server.port())).c_str());
  SetName("Name");  // the default: shown as "Enter Name"
  game->p_SendScores(0);
  EXPECT_EQ(game->m_httpRequest, nullptr);
  EXPECT_EQ(KESP_CanSend, 1);

  SetName("Bo");
  game->p_SendScores(0);
  c_HttpRequest* first = game->m_httpRequest;
  ASSERT_NE(first, nullptr);
  game->p_SendScores(0);
  EXPECT_EQ(game->m_httpRequest, first);
  EXPECT_EQ(KESP_CanSend, 0);

  // The end of some other request lets uploads go again but leaves the kept one's state.
  c_HttpRequest* other = (new c_HttpRequest())->m_new2(String("GET"), String("http://x/"), game);
  game->p_OnHttpRequestComplete(other);
  EXPECT_EQ(KESP_CanSend, 1);
  EXPECT_EQ(KESP_WebQueue, 1);
  EXPECT_EQ(KESP_WebReceived.ToUtf8(), "N/A");
}

TEST_F(OnlineTest, ReservedCharactersTravelAsTokens) {
  LoopbackServer server([](LoopbackServer& s, int fd) { s.ReadHead(fd); });
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/S?Score=";
  game->p_GetURL(String(url.c_str()), String("a b{c&\\'`\"/>#^}<|%?+$,*!N!*"), 1);
  ASSERT_TRUE(UpdateUntil([] { return KESP_WebQueue == 2; }));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(Head(server.requests()[0]),
            "/S?Score=a*!U!*b*!J!*c*!A!**!B!**!C!**!D!**!E!**!F!**!G!**!H!**!I!**!K!**!L!**!M!*"
            "*!P!**!Q!**!R!**!S!**!T!**!N!*");
}

// The upload's payload on its own terms: for fixed saved states, the text before the
// scramble must be the layout written out below (user id, name, pad4 of game number,
// version and mode, the six totals in their order, "KESP"), and one state with a fixed
// keyword must travel as one known scrambled, escaped text.
struct UploadState {
  int id_a, id_b;
  const char* name;
  int version;
  int scores[6];  // KESP_Score[20], [30], [21], [50], [22], [70]
};

const UploadState kAnn = {20261212, 90504123, "Ann", 1, {407, 31, 9, 12345678, -5, 70}};

class UploadPayloadTest : public OnlineTest {
 protected:
  static void Apply(const UploadState& state) {
    KESP_UserIDA = state.id_a;
    KESP_UserIDB = state.id_b;
    SetName(state.name);
    KESP_GameVersion = state.version;
    const int slots[6] = {20, 30, 21, 50, 22, 70};
    for (int k = 0; k < 6; ++k) KESP_Score[slots[k]] = state.scores[k];
  }

  // Sends one upload and returns the Score= text of the request the server read.
  std::string Upload(LoopbackServer& server, int mode) {
    const std::size_t before = server.requests().size();
    KESP_CanSend = 1;
    game->p_SendScores(mode);
    EXPECT_TRUE(
        UpdateUntil([&] { return server.requests().size() > before && KESP_CanSend == 1; }));
    if (server.requests().size() <= before) return "";
    const std::string head = Head(server.requests().back());
    const std::string prefix = "/Scores.php?Game=0516&Score=";
    EXPECT_EQ(head.substr(0, prefix.size()), prefix);
    return head.substr(prefix.size());
  }
};

TEST_F(UploadPayloadTest, PlainPayloadFollowsTheLayout) {
  struct Case {
    const char* what;
    UploadState state;
    int mode;
    std::string payload;
  };
  const Case cases[] = {
      {"six totals, each in its place", kAnn, 0,
       "20261212090504123{Ann          {0516{0001{0000{407{31{9{12345678{-5{70{KESP{"},
      {"short ids padded, long name and version cut",
       {7, 123, "Bo Q. Smithsonian", 12345, {0, 0, 0, 0, 0, 0}},
       0,
       "00000007000000123{Bo Q. Smithso{0516{2345{0000{0{0{0{0{0{0{KESP{"},
      {"a mode other than 0 sends no totals", kAnn, 2,
       "20261212090504123{Ann          {0516{0001{0002{KESP{"},
  };
  LoopbackServer server([](LoopbackServer& s, int fd) { s.ReadHead(fd); }, 3);
  game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server.port())).c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Apply(c.state);
    // A table of zeros makes the scramble the identity on the payload's characters, so
    // the query carries the plain text with only "{" and the space escaped.
    for (int i = 0; i < 64; ++i) KESP_Scramble[i] = 0;
    std::string sent = Upload(server, c.mode);
    for (const auto& [token, plain] : {std::pair<std::string, std::string>{"*!J!*", "{"},
                                       std::pair<std::string, std::string>{"*!U!*", " "}}) {
      for (std::size_t at; (at = sent.find(token)) != std::string::npos;) {
        sent.replace(at, token.size(), plain);
      }
    }
    EXPECT_EQ(sent, c.payload);
  }
}

TEST_F(UploadPayloadTest, KnownScrambledTextForAFixedKeyword) {
  LoopbackServer server([](LoopbackServer& s, int fd) { s.ReadHead(fd); });
  game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server.port())).c_str());
  qv_kesp_SetKeyword(String("Pellory Test Keyword."));
  ASSERT_EQ(KESP_GameNum, 516);
  Apply(kAnn);
  // The payload of the first case above, scrambled with that keyword and game 516 and
  // its reserved characters written as tokens; worked out apart from the game's code.
  EXPECT_EQ(Upload(server, 0),
            "*!I!*B2*!P!*ogeiC:.25m]fnZ*!S!*HfYTW[co*!C!**!Q!*03Di*!F!*t*!P!**!R!*Xm*7Xcs*!F!*"
            "HT.S*!R!*uEj*!P!*qY*!T!*_5*!D!*3UBReYO(3*!H!*m@rnh6");
}

}  // namespace
