/*
 * Runs the application lifecycle: the name comes from the product info and the version from the
 * build's version macro. Initialise opens the main window, shutdown destroys it, and a system quit
 * request quits at once.
 */
#include "app/GenericApplication.h"

#include "app/GenericMainWindow.h"
#include "core/ProductInfo.h"

GenericApplication::GenericApplication() = default;
GenericApplication::~GenericApplication() = default;

const juce::String GenericApplication::getApplicationName()    { return ProductInfo::getProductName(); }
const juce::String GenericApplication::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }

void GenericApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<GenericMainWindow> (ProductInfo::getProductName());
}

void GenericApplication::shutdown()
{
    mainWindow.reset();
}

void GenericApplication::systemRequestedQuit()
{
    quit();
}
