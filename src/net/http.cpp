// The HTTP/1.0 client.
#include "net/http.h"

#include <cstring>  // memcpy

namespace {

// A head line with every unit of value 32 or less removed from both ends (so a CR goes).
String trim_line(const String& line) {
  int from = 0;
  int to = line.Length();
  while (from < to && line[from] <= 32) ++from;
  while (to > from && line[to - 1] <= 32) --to;
  return line.Slice(from, to);
}

}  // namespace

c_HttpRequest::c_HttpRequest() {
  m_headBuffer = (new c_DataBuffer())->m_new(kHeadBufferSize, false);
  m_receiveBuffer = (new c_DataBuffer())->m_new(kReceiveBufferSize, false);
}

c_HttpRequest* c_HttpRequest::m_new2(const String& method, const String& url,
                                     c_IOnHttpRequestComplete* onComplete) {
  p_Open(method, url, onComplete);
  return this;
}

void c_HttpRequest::mark() {
  gc_mark_q(m_url);
  gc_mark_q(m_onComplete);
  gc_mark_q(m_body);
  gc_mark_q(m_lines);
  gc_mark_q(m_socket);
  gc_mark_q(m_headBuffer);
  gc_mark_q(m_receiveBuffer);
}

void c_HttpRequest::p_Open(const String& method, const String& url,
                           c_IOnHttpRequestComplete* onComplete) {
  m_method = method;
  gc_assign(m_url, (new c_Url())->m_new(url, String("http"), 80));
  gc_assign(m_onComplete, onComplete);
  m_body = nullptr;
  m_bodyLength = 0;
  m_status = -1;
  m_response = String();
  m_received = 0;
  in_body_ = false;
  finished_ = false;
  body_bytes_.clear();
  gc_assign(m_lines, (new c_Stack2())->m_new());
  m_lines->p_Push4(method + String(" ") + m_url->p_FullPath() + String(" HTTP/1.0"));
  m_lines->p_Push4(String("Host: ") + m_url->p_Domain());
}

void c_HttpRequest::p_Send() {
  // A socket that cannot be opened (out of descriptors) fails the connect, and so the
  // request, instead of ending the program.
  gc_assign(m_socket, (new c_Socket())->OpenOrFailLater(String("stream")));
  m_socket->p_ConnectAsync(m_url->p_Domain(), m_url->p_Port(), this);
}

void c_HttpRequest::p_Send2(const String& data, const String& mimeType, const String& encoding) {
  gc_assign(m_body, (new c_DataBuffer())->m_new(3 * data.Length(), false));
  m_bodyLength = m_body->p_PokeString(0, data, encoding);
  if (!mimeType.IsEmpty()) m_lines->p_Push4(String("Content-Type: ") + mimeType);
  m_lines->p_Push4(String("Content-Length: ") + String(m_bodyLength));
  p_Send();
}

void c_HttpRequest::p_Finish() {
  if (finished_) return;
  finished_ = true;
  if (m_socket != nullptr) m_socket->p_Close();
  if (in_body_) {
    // The body is decoded whole, once, so a character split between two receives
    // survives.
    const int n = static_cast<int>(body_bytes_.size());
    c_DataBuffer* bytes = (new c_DataBuffer())->m_new(n, false);
    if (n > 0) std::memcpy(bytes->data, body_bytes_.data(), static_cast<std::size_t>(n));
    m_response = bytes->p_PeekString(0, n, String("utf8"));
    bytes->Discard();
    body_bytes_.clear();
    body_bytes_.shrink_to_fit();
  }
  m_onComplete->p_OnHttpRequestComplete(this);
}

// ---------------------------------------------------------------------------
// Completions
// ---------------------------------------------------------------------------

void c_HttpRequest::p_OnConnectComplete(bool connected, c_Socket*) {
  if (finished_) return;
  if (!connected) {
    p_Finish();
    return;
  }
  m_lines->p_Push4(String());
  m_lines->p_Push4(String());
  const String head = String("\r\n").Join(m_lines->p_ToArray());
  const int n = m_headBuffer->p_PokeString(0, head, String("ascii"));
  m_lines->p_Clear();
  // A head that does not fit is never sent in part: the request fails.
  if (n > kHeadBufferSize) {
    p_Finish();
    return;
  }
  SendRange(m_headBuffer, 0, n);
  ReceiveInto(0);
}

void c_HttpRequest::p_OnSendComplete(c_DataBuffer* buffer, int offset, int count, c_Socket*) {
  if (finished_) return;
  const int done = offset + (count > 0 ? count : 0);
  if (done < send_end_) {
    // A short send goes on from where it stopped; a send that got nothing out failed.
    if (count < 1) {
      p_Finish();
      return;
    }
    SendRange(buffer, done, send_end_);
    return;
  }
  if (buffer == m_headBuffer && m_bodyLength != 0) {
    SendRange(m_body, 0, m_bodyLength);
    m_bodyLength = 0;
  }
}

void c_HttpRequest::p_OnReceiveComplete(c_DataBuffer*, int offset, int count, c_Socket*) {
  if (finished_) return;
  if (count < 1) {
    // The peer closed, the receive failed or timed out.
    p_Finish();
    return;
  }
  if (in_body_) {
    KeepBody(offset, count);
    if (!finished_) ReceiveInto(0);
  } else {
    ReadHead(offset, count);
  }
}

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

void c_HttpRequest::SendRange(c_DataBuffer* buffer, int offset, int end) {
  if (!m_socket->p_IsConnected()) return;
  send_end_ = end;
  m_socket->p_SendAsync(buffer, offset, end - offset, this);
}

// The next receive lands at `offset` of the receive buffer and may fill the rest of it.
void c_HttpRequest::ReceiveInto(int offset) {
  if (!m_socket->p_IsConnected()) return;
  m_socket->p_ReceiveAsync(m_receiveBuffer, offset, kReceiveBufferSize - offset, this);
}

// Reads the reply's head from the bytes offset..offset+count-1 of the receive buffer,
// whose beginning holds the unfinished line of earlier receives. Head lines end in LF.
void c_HttpRequest::ReadHead(int offset, int count) {
  const int end = offset + count;
  int start = 0;
  for (int i = offset; i < end; ++i) {
    if (m_receiveBuffer->data[i] != '\n') continue;
    const String line = trim_line(m_receiveBuffer->p_PeekString(start, i - start, String("ascii")));
    if (!line.IsEmpty()) {
      m_lines->p_Push4(line);
      start = i + 1;
      continue;
    }
    // The empty line ends the head; the first line must be a status line.
    if (m_lines->p_Length2() == 0) {
      p_Finish();
      return;
    }
    const Array<String> parts = m_lines->p_Get(0).ToUpper().Split(String(" "));
    if (parts.Length() < 3 || !parts[0].StartsWith(String("HTTP/"))) {
      p_Finish();
      return;
    }
    m_status = parts[1].ToInt();
    in_body_ = true;
    if (end - (i + 1) > 0) KeepBody(i + 1, end - (i + 1));
    if (!finished_) ReceiveInto(0);
    return;
  }
  // No empty line yet: keep the unfinished line at the buffer's beginning. A line that
  // fills the whole buffer leaves a receive of 0 bytes, which ends the request.
  if (start != 0) m_receiveBuffer->p_CopyBytes(start, m_receiveBuffer, 0, end - start);
  ReceiveInto(end - start);
}

// Keeps body bytes offset..offset+count-1 of the receive buffer, up to kReplyBodyLimit;
// a reply past the limit ends the request with what was kept.
void c_HttpRequest::KeepBody(int offset, int count) {
  const int room = kReplyBodyLimit - m_received;
  const int kept = count < room ? count : room;
  body_bytes_.append(reinterpret_cast<const char*>(m_receiveBuffer->data + offset),
                     static_cast<std::size_t>(kept));
  m_received += kept;
  if (kept < count) p_Finish();
}
