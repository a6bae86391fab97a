#include "core/SxHttpRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A loopback HTTP server for one request. It answers 400, as a conforming server must, when a
// header name holds white space or the Host line is missing or repeated, and 200 otherwise.
class OneRequestServer : public juce::Thread
{
public:
    OneRequestServer() : juce::Thread ("OneRequestServer")
    {
        // Port 0 lets the OS pick a free port, which getPort reads back from the bound socket.
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~OneRequestServer() override
    {
        // The listener is closed first, so a thread still blocked in waitForNextConnection can
        // return and stopThread need not time out.
        socket.close();
        stopThread (5000);
    }

    int getPort() const { return socket.getBoundPort(); }
    bool isListening() const { return listening; }

    // These fields are written by the server thread and are read only after stopThread has
    // returned.
    juce::String request;
    juce::StringArray headerLines;
    juce::String body;
    int answered = 0;

private:
    void run() override
    {
        // Only one connection is ever accepted; a null result means the listener was closed and
        // run simply ends.
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());

        if (client == nullptr)
            return;

        juce::MemoryOutputStream received;
        char buffer[4096];
        int headerEnd = -1;
        int contentLength = 0;

        // Reading stops once the headers and the whole body have arrived, or when the peer closes,
        // or after 5 s without data.
        while (! threadShouldExit() && client->waitUntilReady (true, 5000) == 1)
        {
            const int n = client->read (buffer, sizeof (buffer), false);

            if (n <= 0)
                break;

            received.write (buffer, (size_t) n);
            const auto text = received.toString();

            // The blank line is looked for only until it is found. If headers end 120 bytes in
            // with Content-Length 3, the loop stops at 120 + 4 + 3 = 127 bytes received.
            if (headerEnd < 0 && (headerEnd = text.indexOf ("\r\n\r\n")) >= 0)
            {
                // addTokens treats CR and LF as separate breaks, which leaves empty strings
                // between them; those are removed afterwards.
                headerLines.addTokens (text.substring (0, headerEnd), "\r\n", {});
                headerLines.removeEmptyStrings();

                for (auto& line : headerLines)
                    if (line.upToFirstOccurrenceOf (":", false, false).equalsIgnoreCase ("content-length"))
                        contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
            }

            if (headerEnd >= 0 && (int) received.getDataSize() >= headerEnd + 4 + contentLength)
                break;
        }

        request = received.toString();
        body = request.substring (headerEnd + 4);

        int hosts = 0;
        bool wellFormed = true;

        // Starts at 1 to skip the request line, which has no header name.
        for (int i = 1; i < headerLines.size(); ++i)
        {
            const auto name = headerLines[i].upToFirstOccurrenceOf (":", false, false);
            // A line without a colon, or a name containing a space or tab, marks the whole request
            // malformed.
            wellFormed = wellFormed && headerLines[i].contains (":") && ! name.containsAnyOf (" \t");
            hosts += name.equalsIgnoreCase ("host") ? 1 : 0;
        }

        answered = (wellFormed && hosts == 1) ? 200 : 400;
        const juce::String reply = "HTTP/1.1 " + juce::String (answered) + (answered == 200 ? " OK" : " Bad Request")
                                 + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        // Waits up to 500 ms for the connection to become readable (a client close does this)
        // before the socket is destroyed at the end of run.
        client->waitUntilReady (true, 500);
    }

    juce::StreamingSocket socket;
    bool listening = false;
};

// Counts header lines whose name, trimmed and compared case-insensitively, matches; the request
// line never matches because it has no colon-terminated name.
int count (const juce::StringArray& lines, const char* name)
{
    int n = 0;
    for (auto& l : lines)
        n += l.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name) ? 1 : 0;
    return n;
}
}

TEST (HttpRequest, PostCarriesTheExtraLineAndIsAccepted)
{
    // Proxy bypass is set in both spellings, so a proxy set in the environment cannot take over
    // the loopback request.
    setenv ("no_proxy", "127.0.0.1", 1);
    setenv ("NO_PROXY", "127.0.0.1", 1);
    OneRequestServer server;
    ASSERT_TRUE (server.isListening());

    const juce::URL url ("http://127.0.0.1:" + juce::String (server.getPort()) + "/style/js/newsletterparams.php");
    int status = 0;
    // A POST with one URL parameter, one extra header line, a 5000 ms timeout and a status
    // out-parameter; the parameter is expected to go into the body as "a=1".
    auto stream = SxHttpRequest::open (url.withParameter ("a", "1"), true, "X-Caller: yes", 5000, &status);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->readEntireStreamAsString(), "ok");
    // The thread is stopped before the server's fields are read, so its writes are complete.
    server.stopThread (5000);

    EXPECT_EQ (status, 200);
    EXPECT_EQ (server.answered, 200);
    EXPECT_TRUE (server.headerLines[0].startsWith ("POST /style/js/newsletterparams.php HTTP/1.1"));
    EXPECT_EQ (server.body, "a=1");
    EXPECT_EQ (count (server.headerLines, "Host"), 1);
    EXPECT_EQ (count (server.headerLines, "Content-Length"), 1);
    // For a POST the request is expected to add keep-alive and a form-encoded Content-Type, plus
    // the caller's line, and to carry exactly one Host and one Content-Length.
    EXPECT_TRUE (server.headerLines.contains ("Connection: keep-alive"));
    EXPECT_TRUE (server.headerLines.contains ("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_TRUE (server.headerLines.contains ("X-Caller: yes"));
}

TEST (HttpRequest, GetCarriesNoExtraLine)
{
    EXPECT_EQ (SxHttpRequest::makeHeaders (false, {}), "");
    // Newline-separated extra lines are rewritten with CRLF endings and placed after the
    // keep-alive line.
    EXPECT_EQ (SxHttpRequest::makeHeaders (true, "A: 1\nB: 2"), "Connection: keep-alive\r\nA: 1\r\nB: 2\r\n");

    setenv ("no_proxy", "127.0.0.1", 1);
    OneRequestServer server;
    const juce::URL url ("http://127.0.0.1:" + juce::String (server.getPort()) + "/news_inapp/desktop.newslist");
    // For a GET the parameter goes into the query string, and no Connection line is expected.
    auto stream = SxHttpRequest::open (url.withParameter ("a", "1"), false, {}, 5000);
    ASSERT_NE (stream, nullptr);
    stream->readEntireStreamAsString();
    server.stopThread (5000);

    EXPECT_TRUE (server.headerLines[0].startsWith ("GET /news_inapp/desktop.newslist?a=1 HTTP/1.1"));
    EXPECT_EQ (count (server.headerLines, "Connection"), 0);
    EXPECT_EQ (count (server.headerLines, "Host"), 1);
}
