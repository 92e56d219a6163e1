// Online scores: the upload of the player's totals to the score server, and the top
// entries it sends back, which the title screen shows.
//
// An upload is one HTTP GET: the payload (user id, name, game number, version, mode and
// six totals, "{"-separated and ending in "KESP{") is scrambled with the score keyword,
// its URL-unsafe characters are written as "*!A!*" ... "*!U!*" tokens, and it goes in the
// query of "/Scores.php?Game=NNNN&Score=". At most one upload is in flight (KESP_CanSend).
// The reply's body, when it begins with "OnlineScores", carries two boards of five name
// and score records.

#include <cstdlib>  // getenv: the deployment's score server

#include "game/my_game.h"           // c_MyGame
#include "net/http.h"               // c_HttpRequest
#include "toolkit/score_payload.h"  // kScoreEscapes, kDefaultScoreHost
#include "toolkit/scrambler.h"      // qv_kesp_Scramble
#include "toolkit/settings.h"       // qv_kesp_MyName, qv_kesp_MyUserID
#include "toolkit/state.h"          // KESP_CanSend, KESP_OnName, KESP_OnScore, KESP_Score ...

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// The environment variable through which a deployment names its score server, as a host
// with an optional ":port" (port 80 without it).
constexpr const char* kScoreHostVariable = "PELLORY_SCORE_HOST";

// The name that stands until the player enters one, padded to 13: nobody to upload for.
constexpr const char* kUnnamed = "Enter Name   ";

// The reply's boards: two of five records, four fields each; board b starts at field
// 1 + 22b, a record's name is its second field and its score its third.
constexpr int kBoards = 2;
constexpr int kEntries = 5;

// pad4(n): the last four characters of "0000" and the decimal text of n.
String Pad4(int n) {
  const String text = String("0000") + String(n);
  return text.Slice(text.Length() - 4);
}

// Field i of a split reply; a reply too short to have it reads as "".
String Field(const Array<String>& fields, int i) {
  return i < fields.Length() ? fields[i] : String();
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

String c_MyGame::ScoreHost() {
  const char* value = std::getenv(kScoreHostVariable);
  if (value != nullptr && value[0] != '\0') {
    if (auto decoded = String::FromUtf8(value)) return *decoded;
  }
  return String(kDefaultScoreHost);
}

int c_MyGame::p_SendScores(int mode) {
  if (m_uploadsOff || KESP_AllowName == 0 || KESP_CanSend != 1) return 0;
  const String name = qv_kesp_MyName();
  if (name == String(kUnnamed)) return 0;
  KESP_CanSend = 0;

  const String brace("{");
  String payload = qv_kesp_MyUserID() + brace + name + brace + Pad4(KESP_GameNum) + brace +
                   Pad4(KESP_GameVersion) + brace + Pad4(mode) + brace;
  if (mode == 0) {
    // Pairs 20 + k and 30 + 20k; 20 is the levels total and 21 the complete rounds.
    for (const int slot : {20, 30, 21, 50, 22, 70}) payload += String(KESP_Score[slot]) + brace;
  }
  payload += String("KESP{");

  const String url = String("http://") + m_scoreHost + String("/Scores.php?Game=") +
                     Pad4(KESP_GameNum) + String("&Score=");
  p_GetURL(url, qv_kesp_Scramble(payload), 1);
  return 0;
}

int c_MyGame::p_GetURL(String url, String payload, int escape) {
  if (escape == 1) {
    // Each reserved character in turn, over the whole text, in the table's order.
    for (const ScoreEscape& e : kScoreEscapes) {
      const Char character = static_cast<unsigned char>(e.character);
      payload = payload.Replace(String(&character, 1), String(e.token));
    }
  }
  c_HttpRequest* request = (new c_HttpRequest())->m_new2(String("GET"), url + payload, this);
  gc_assign(m_httpRequest, request);
  request->p_Send();
  KESP_WebQueue = 1;
  KESP_WebReceived = String("N/A");
  return 0;
}

void c_MyGame::p_OnHttpRequestComplete(c_HttpRequest* request) {
  if (request == m_httpRequest) {
    KESP_WebQueue = 2;
    KESP_WebReceived = request->p_ResponseText();
  }
  KESP_CanSend = 1;
  const String reply = request->p_ResponseText();
  if (reply.StartsWith(String("OnlineScores"))) p_ManageOnline(reply);
}

int c_MyGame::p_ManageOnline(String reply) {
  KESP_CanSend = 1;
  KESP_OnlineBoard = 1;
  const Array<String> fields = reply.Split(String("{"));
  if (Field(fields, 0) != String("OnlineScores")) {
    KESP_OnlineBoard = 0;
    return 0;
  }
  for (int b = 0; b < kBoards; ++b) {
    for (int e = 0; e < kEntries; ++e) {
      const int slot = 20 + 20 * b + e;
      const int first = 22 * b + 4 * e;
      const String score = Field(fields, first + 3);
      KESP_OnScore[slot] = score.IsEmpty() ? 0 : score.ToInt();
      KESP_OnName[slot] = Field(fields, first + 2);
    }
  }
  return 0;
}
