#pragma once

#include <juce_core/juce_core.h>

// Every request of the online services goes through here. A POST carries one extra header line,
// "Connection: keep-alive", after the framework's own content lines and before the caller's
// headers; the HTTP client already sends the one Host line a server accepts.
namespace SxHttpRequest
{
    // The header text a request sends besides the framework's content lines: for a POST the extra
    // line, then the caller's headers (each line ending in CR LF); for a GET the caller's headers.
    juce::String makeHeaders (bool isPost, const juce::String& callerHeaders);

    // Opens the request: with usePost the URL's parameters travel in the body. Null when the
    // connection fails; the status code (0 when unknown) is stored when asked for.
    std::unique_ptr<juce::InputStream> open (const juce::URL& url, bool usePost,
                                             const juce::String& callerHeaders = {},
                                             int timeoutMs = 15000, int* statusCode = nullptr);
}
