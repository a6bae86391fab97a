/*
 * Keeps the registered host in an atomic pointer, so a layer on any thread reads the latest
 * registration, and forwards the product name.
 */
#include "layers/LayerHost.h"

#include "core/ProductInfo.h"

#include <atomic>

namespace
{
std::atomic<LayerHost*> currentHost { nullptr };
}

LayerHost* LayerHost::getInstance() noexcept { return currentHost.load(); }
void LayerHost::setInstance (LayerHost* host) noexcept { currentHost.store (host); }

juce::String LayerHost::getProductName() { return ProductInfo::getProductName(); }
