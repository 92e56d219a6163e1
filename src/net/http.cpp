// The HTTP/1.0 client.
#include "net/http.h"

#include <cstring>  // memcpy

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

int c_HttpRequest::request_deadline_ms = 60000;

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
  head_bytes_ = 0;
  deadline_.reset();
  body_bytes_.clear();
  gc_assign(m_lines, (new c_Stack2())->m_new());
  m_lines->p_Push4(method + String(" ") + m_url->p_FullPath() + String(" HTTP/1.0"));
  m_lines->p_Push4(String("Host: ") + m_url->p_Domain());
}

void c_HttpRequest::p_Send() {
  // A socket that cannot be opened (out of descriptors) fails the connect, and so the
  // request, instead of ending the program.
  gc_assign(m_socket, (new c_Socket())->OpenOrFailLater(String("stream")));
  if (request_deadline_ms > 0) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(request_deadline_ms);
    m_socket->LimitTo(*deadline_);
  }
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

bool c_HttpRequest::EndedOrOverdue() {
  if (finished_) return true;
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
    p_Finish();
    return true;
  }
  return false;
}

void c_HttpRequest::SendRange(c_DataBuffer* buffer, int offset, int end) {
  if (EndedOrOverdue() || !m_socket->p_IsConnected()) return;
  send_end_ = end;
  m_socket->p_SendAsync(buffer, offset, end - offset, this);
}

// The next receive lands at `offset` of the receive buffer and may fill the rest of it.
void c_HttpRequest::ReceiveInto(int offset) {
  if (EndedOrOverdue() || !m_socket->p_IsConnected()) return;
  m_socket->p_ReceiveAsync(m_receiveBuffer, offset, kReceiveBufferSize - offset, this);
}

// Reads the reply's head from the bytes offset..offset+count-1 of the receive buffer,
// whose beginning holds the unfinished line of earlier receives. Head lines end in LF.
// A head that runs past kReplyHeadLimit bytes fails the request.
void c_HttpRequest::ReadHead(int offset, int count) {
  const int end = offset + count;
  int start = 0;
  for (int i = offset; i < end; ++i) {
    // head_bytes_ + (i - offset) head bytes came before this one.
    if (head_bytes_ + (i - offset) >= kReplyHeadLimit) {
      p_Finish();
      return;
    }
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
  // fills the whole buffer leaves no room for the next receive (one of 0 bytes would
  // wait for the server instead of ending): the request fails.
  head_bytes_ += count;
  if (end - start >= kReceiveBufferSize) {
    p_Finish();
    return;
  }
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
  if (kept < count) {
    CutBodyToWholeCharacters(m_receiveBuffer->data[offset + kept]);
    p_Finish();
  }
}

// At the body bound: when the first byte left out continues a UTF-8 character, drops the
// kept start of that character, so the kept body still decodes as text (a character cut
// in two would make the whole body fall back to raw bytes).
void c_HttpRequest::CutBodyToWholeCharacters(unsigned char first_left_out) {
  const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (!continues(first_left_out)) return;
  const std::size_t size = body_bytes_.size();
  // The lead byte: at most three continuation bytes back.
  std::size_t lead = size;
  int trailing = 0;
  while (lead > 0 && trailing < 3 && continues(static_cast<unsigned char>(body_bytes_[lead - 1]))) {
    --lead;
    ++trailing;
  }
  if (lead == 0) return;
  const unsigned char b = static_cast<unsigned char>(body_bytes_[lead - 1]);
  // Bytes of the character its lead byte announces: 110xxxxx 2, 1110xxxx 3, 11110xxx 4.
  const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  // Not a lead byte, or a character already whole: the bytes are not valid text anyway.
  if (length == 0 || trailing + 1 >= length) return;
  body_bytes_.resize(lead - 1);
  m_received = static_cast<int>(body_bytes_.size());
}
