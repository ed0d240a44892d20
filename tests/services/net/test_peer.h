// A second, independent speaker of the transport's wire format, for the transport's tests:
// its own frame coding over plain sockets on 127.0.0.1, driven step by step by a test.
// Every wait is bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace netpeer {

struct Frame {
  int type = 0;  // the 16-bit type as sent, sign included
  std::string payload;
};

// {i16 length, i16 type, payload}, little-endian.
std::string Encode(int type, const std::string& payload);
// {i16 length, i16 type} with any length value, for malformed frames.
std::string Header(int length, int type);
// u8 (text length + 1), the text, its zero.
std::string NetString(const std::string& text);
std::string HelloPayload(const std::string& name, const std::string& key);
std::string ReplyPayload(uint8_t result, const std::string& name);
// Splits a stream of frames; false when it does not end on a frame boundary.
bool DecodeAll(const std::string& bytes, std::vector<Frame>* out);

// A port that is free for TCP and UDP on 127.0.0.1 right now.
uint16_t FreePort();
// Binds UDP on 127.0.0.1 at the port; true when that works (nobody else holds it).
bool UdpPortFree(uint16_t port);

class TestPeer {
 public:
  TestPeer() = default;
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  ~TestPeer();

  // The loopback address (127.x.y.z) its sockets bind to from now on; 127.0.0.1 unless set.
  // A peer of its own address can take datagrams at the game's port beside a program that
  // bound 127.0.0.1 there.
  bool SetOwnAddress(const std::string& dotted);
  // With `receiveBuffer`, the socket's receive buffer is made that small first.
  bool Connect(uint16_t port, int receiveBuffer = 0);
  bool Listen(uint16_t port);
  bool Accept(int timeoutMs);
  void Close();
  int tcpSocket() const { return tcp_; }

  bool SendRaw(const std::string& bytes);
  bool SendFrame(int type, const std::string& payload) { return SendRaw(Encode(type, payload)); }
  // The next whole frame of the stream.
  bool ReadFrame(Frame* out, int timeoutMs);
  // True when the other side closed the connection (pending frames are skipped).
  bool WaitClosed(int timeoutMs);

  // As the joining side: reads the host's hello and answers it.
  bool AnswerHello(uint8_t result, const std::string& myName, std::string* hostName,
                   std::string* hostKey);
  // As the host: sends a hello and reads the reply.
  bool Greet(const std::string& myName, const std::string& key, uint8_t* result,
             std::string* theirName);

  bool OpenUdp(uint16_t port);  // 0: any free port
  bool SendDatagram(const std::string& bytes, uint16_t port);
  bool SendDatagramTo(const std::string& bytes, const std::string& dotted, uint16_t port);
  bool ReadDatagram(std::string* out, int timeoutMs);

 private:
  bool Fill(int timeoutMs);
  int tcp_ = -1, listener_ = -1, udp_ = -1;
  uint32_t own_ = 0x7F000001;  // host order
  std::string in_;
};

}  // namespace netpeer
