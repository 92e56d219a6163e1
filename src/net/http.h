// The HTTP/1.0 client: one request over an async stream socket; the reply's status and
// body text come back through c_IOnHttpRequestComplete.
//
// Everything here runs on the main thread, in the callbacks that the pump delivers; the
// blocking work runs on the socket's workers. The reply body has no length: it ends when
// the server closes the connection (or fails, times out, or passes kReplyBodyLimit).
// Whatever the server does, a request ends: its head is bounded (kReplyHeadLimit, and
// no line longer than the receive buffer), and the whole request by
// request_deadline_ms from p_Send. Every end, failed or not, goes through p_Finish,
// once.
#pragma once

#include <chrono>    // the whole-request deadline
#include <optional>  // a request without one
#include <string>    // the reply body's bytes

#include "framework/data.h"  // c_DataBuffer
#include "net/async_event.h"
#include "net/socket.h"  // c_Socket
#include "net/url.h"     // c_Url

class c_HttpRequest : public Object,
                      public virtual c_IOnConnectComplete,
                      public virtual c_IOnSendComplete,
                      public virtual c_IOnReceiveComplete {
 public:
  // Buffer sizes: the encoded request head must fit the first; every receive lands in
  // the second.
  static constexpr int kHeadBufferSize = 4096;
  static constexpr int kReceiveBufferSize = 16384;
  // Reply body bytes kept at most; a longer reply ends the request with what was kept,
  // cut before a character that would not fit whole.
  static constexpr int kReplyBodyLimit = 1 << 20;
  // Reply head bytes read at most, up to and including the LF of its empty line; a
  // longer head fails the request.
  static constexpr int kReplyHeadLimit = 64 * 1024;

  // Milliseconds from p_Send after which a request ends with what it kept, however
  // slowly the server keeps sending; no operation waits past it. A setting of the
  // process, 60 s by default; 0 sets no such bound.
  static int request_deadline_ms;

  String m_method;
  c_Url* m_url = nullptr;
  c_IOnHttpRequestComplete* m_onComplete = nullptr;
  c_DataBuffer* m_body = nullptr;  // request body bytes (p_Send2 only)
  int m_bodyLength = 0;            // request body bytes still to send
  int m_status = 0;                // from the reply's status line; -1 until then
  String m_response;               // the reply body, set when the request ends
  int m_received = 0;              // reply body bytes received
  c_Stack2* m_lines = nullptr;     // request head lines to send, then the reply's head
  c_Socket* m_socket = nullptr;
  c_DataBuffer* m_headBuffer = nullptr;
  c_DataBuffer* m_receiveBuffer = nullptr;

  c_HttpRequest();
  c_HttpRequest* m_new() { return this; }
  c_HttpRequest* m_new2(const String& method, const String& url,
                        c_IOnHttpRequestComplete* onComplete);
  void mark() override;

  // Prepares a request: the request line and the Host header.
  void p_Open(const String& method, const String& url, c_IOnHttpRequestComplete* onComplete);
  // Connects and sends the head; the rest follows in the callbacks.
  void p_Send();
  // As p_Send, with a body and its Content-Type and Content-Length headers.
  void p_Send2(const String& data, const String& mimeType, const String& encoding);
  String p_ResponseText() const { return m_response; }
  int p_Status() const { return m_status; }
  // Ends the request: closes the socket, decodes the body, tells onComplete.
  void p_Finish();

  void p_OnConnectComplete(bool connected, c_Socket* source) override;
  void p_OnReceiveComplete(c_DataBuffer* buffer, int offset, int count, c_Socket* source) override;
  void p_OnSendComplete(c_DataBuffer* buffer, int offset, int count, c_Socket* source) override;

 private:
  bool in_body_ = false;    // the reply's head has ended; body bytes follow
  bool finished_ = false;   // p_Finish has run; later completions are ignored
  int send_end_ = 0;        // end offset of the bytes the current send must get out
  int head_bytes_ = 0;      // reply head bytes received before the current receive
  std::string body_bytes_;  // the reply body as received, decoded once at the end
  // When the request must be over, set by p_Send; none without request_deadline_ms.
  std::optional<AsyncDeadline> deadline_;

  // True, after ending the request, when the request is over or its deadline passed;
  // every next operation is asked for only after this check.
  bool EndedOrOverdue();

  void SendRange(c_DataBuffer* buffer, int offset, int end);
  void ReceiveInto(int offset);
  void ReadHead(int offset, int count);
  void KeepBody(int offset, int count);
  void CutBodyToWholeCharacters(unsigned char first_left_out);
};
