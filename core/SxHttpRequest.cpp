#include "core/SxHttpRequest.h"

namespace SxHttpRequest
{
namespace
{
    juce::String withLineEnd (const juce::String& headers)
    {
        auto h = headers.trimEnd();
        return h.isEmpty() ? h : h.replace ("\r\n", "\n").replace ("\n", "\r\n") + "\r\n";
    }
}

juce::String makeHeaders (bool isPost, const juce::String& callerHeaders)
{
    // The older form of this line ("Connection : keep - alive", beside a second Host line) is
    // refused by every conforming server, so it is sent in its standard form only.
    return (isPost ? juce::String ("Connection: keep-alive\r\n") : juce::String()) + withLineEnd (callerHeaders);
}

std::unique_ptr<juce::InputStream> open (const juce::URL& url, bool usePost, const juce::String& callerHeaders,
                                         int timeoutMs, int* statusCode)
{
    const auto handling = usePost ? juce::URL::ParameterHandling::inPostData : juce::URL::ParameterHandling::inAddress;
    auto options = juce::URL::InputStreamOptions (handling)
                       .withExtraHeaders (makeHeaders (usePost, callerHeaders))
                       .withConnectionTimeoutMs (timeoutMs)
                       .withStatusCode (statusCode);

    if (statusCode != nullptr)
        *statusCode = 0;

    return url.createInputStream (options);
}
}
