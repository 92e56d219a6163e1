// The URL parser.
#include "net/url.h"

c_Url* c_Url::m_new(const String& url, const String& defaultScheme, int defaultPort) {
  m_defaultScheme = defaultScheme;
  m_defaultPort = defaultPort;
  p_Set2(url);
  return this;
}

void c_Url::p_Set2(const String& url) {
  m_url = url;
  m_scheme = m_defaultScheme;
  m_username = m_password = m_domain = String();
  m_port = m_defaultPort;
  m_path = String("/");
  m_query = m_fragment = String();

  // The address part ends at the query, else at the fragment, else at the end; a "?"
  // inside the fragment is no query.
  int q = url.Find(String("?"));
  const int h = url.Find(String("#"));
  if (q >= 0 && h >= 0 && h < q) q = -1;
  const int e = q >= 0 ? q : (h >= 0 ? h : url.Length());

  int s = 0;
  const int scheme_end = url.Find(String("://"));
  if (scheme_end >= 0 && scheme_end < e) {
    m_scheme = url.Slice(0, scheme_end);
    s = scheme_end + 3;
  }

  const int at = url.Find(String("@"), s);
  if (at >= 0 && at < e) {
    const int colon = url.Find(String(":"), s);
    if (colon >= 0 && colon < at) {
      m_username = url.Slice(s, colon);
      m_password = url.Slice(colon + 1, at);
    } else {
      m_username = url.Slice(s, at);
    }
    s = at + 1;
  }

  // A ":" or "/" at or after the end of the address part does not count.
  int c = url.Find(String(":"), s);
  if (c >= e) c = -1;
  int p = url.Find(String("/"), s);
  if (p >= e) p = -1;
  if (p >= 0 && c >= 0 && c < p) {
    m_domain = url.Slice(s, c);
    m_port = url.Slice(c + 1, p).ToInt();
    m_path = url.Slice(p, e);
  } else if (p >= 0) {
    m_domain = url.Slice(s, p);
    m_path = url.Slice(p, e);
  } else if (c >= 0) {
    m_domain = url.Slice(s, c);
    m_port = url.Slice(c + 1, e).ToInt();
  } else {
    m_domain = url.Slice(s, e);
  }

  if (q >= 0) m_query = h >= 0 ? url.Slice(q + 1, h) : url.Slice(q + 1);
  if (h >= 0) m_fragment = url.Slice(h + 1);
}

String c_Url::p_FullPath() const {
  String out = m_path;
  if (!m_query.IsEmpty()) out += String("?") + m_query;
  if (!m_fragment.IsEmpty()) out += String("#") + m_fragment;
  return out;
}
