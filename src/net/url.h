// The URL parser: splits a URL text into scheme, user name, password, domain, port,
// path, query and fragment, with a default scheme and port for what the text leaves out.
#pragma once

#include "runtime/runtime.h"  // Object, String

class c_Url : public Object {
 public:
  String m_defaultScheme;
  int m_defaultPort = 0;
  String m_url;
  String m_scheme;
  String m_username;
  String m_password;
  String m_domain;  // as written, case kept
  int m_port = 0;
  String m_path;  // begins with "/"
  String m_query;
  String m_fragment;

  c_Url() {}
  c_Url* m_new(const String& url, const String& defaultScheme, int defaultPort);
  c_Url* m_new2() { return this; }

  // Parses the text, replacing every earlier part.
  void p_Set2(const String& url);
  // The path, then "?" and the query, then "#" and the fragment, each when not empty.
  String p_FullPath() const;
  String p_Domain() const { return m_domain; }
  int p_Port() const { return m_port; }
};
