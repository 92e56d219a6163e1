// The URL parser, one case per rule of the address part, query and fragment.
#include "net/url.h"

#include <gtest/gtest.h>

#include "support/gc_heap.h"

namespace {

TEST(UrlTest, SplitsEveryPart) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* username;
    const char* password;
    const char* domain;
    int port;
    const char* path;
    const char* query;
    const char* fragment;
    const char* full_path;
  };
  // Rows with no scheme or port take the defaults passed to m_new; the digits after the colon are
  // read up to the first other character, so "host:8x" gives port 8 and "host:abc" gives 0.
  const Case cases[] = {
      {"http://server/Scores.php?Game=0516&Score=x", "http", "", "", "server", 80, "/Scores.php",
       "Game=0516&Score=x", "", "/Scores.php?Game=0516&Score=x"},
      {"host:8080", "http", "", "", "host", 8080, "/", "", "", "/"},
      {"u:pw@host/a", "http", "u", "pw", "host", 80, "/a", "", "", "/a"},
      {"u@host", "http", "u", "", "host", 80, "/", "", "", "/"},
      {"a#b?c", "http", "", "", "a", 80, "/", "", "b?c", "/#b?c"},
      {"host?a=b:c", "http", "", "", "host", 80, "/", "a=b:c", "", "/?a=b:c"},
      {"host/a:b", "http", "", "", "host", 80, "/a:b", "", "", "/a:b"},
      {"host:8x/p", "http", "", "", "host", 8, "/p", "", "", "/p"},
      {"host:abc", "http", "", "", "host", 0, "/", "", "", "/"},
      {"ftp://Files.Example:21/pub/?q=1#top", "ftp", "", "", "Files.Example", 21, "/pub/", "q=1",
       "top", "/pub/?q=1#top"},
      {"host?x=http://y", "http", "", "", "host", 80, "/", "x=http://y", "", "/?x=http://y"},
      {"host#f@g", "http", "", "", "host", 80, "/", "", "f@g", "/#f@g"},
      {"", "http", "", "", "", 80, "/", "", "", "/"},
  };
  // Parsed urls live on the collected heap, which is reset both before and after the cases.
  gc_reset_heap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The first '#' starts the fragment, and the first '?' before it starts the query, so "a#b?c"
    // has fragment "b?c"; a ':', '@' or "//" inside the query, path or fragment is kept as text.
    c_Url* url = (new c_Url())->m_new(String(c.url), String("http"), 80);
    EXPECT_EQ(url->m_scheme.ToUtf8(), c.scheme);
    EXPECT_EQ(url->m_username.ToUtf8(), c.username);
    EXPECT_EQ(url->m_password.ToUtf8(), c.password);
    EXPECT_EQ(url->p_Domain().ToUtf8(), c.domain);
    EXPECT_EQ(url->p_Port(), c.port);
    EXPECT_EQ(url->m_path.ToUtf8(), c.path);
    EXPECT_EQ(url->m_query.ToUtf8(), c.query);
    EXPECT_EQ(url->m_fragment.ToUtf8(), c.fragment);
    // The full path is the path, then '?' and the query, then '#' and the fragment, each mark only
    // when its part is non-empty.
    EXPECT_EQ(url->p_FullPath().ToUtf8(), c.full_path);
  }
  gc_reset_heap();
}

}  // namespace
