/*
 * Exercises the COM automation against Scripting.Dictionary, a class that Windows registers. It
 * covers members called by name through IDispatch, how failures are sorted into kinds, and binding
 * to an instance published in the running-object table.
 */
#include "platform/automation/automationU.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

namespace tolvirak {
namespace {

const std::u16string dictionaryId = u"Scripting.Dictionary";

// A class that the system has: members called through IDispatch by name.
TEST(ComAutomation, CallsByName) {
    const auto automation = makePlatformAutomation();
    try {
        // Nothing has published a dictionary, so asking only for a running one fails as
        // notRunning, and the bind below has to start a new one.
        automation->activeObject(dictionaryId);
        FAIL() << "a dictionary is running";
    } catch (const EautomationError& error) {
        EXPECT_EQ(error.failure(), TautomationFailure::notRunning);
    }
    const auto dictionary = bindAutomationObject(*automation, dictionaryId);
    dictionary->setProperty(u"CompareMode", 1);
    // The lower-case name still works because members are looked up through GetIDsOfNames, which
    // ignores case for this class.
    EXPECT_EQ(std::get<int>(dictionary->getProperty(u"comparemode")), 1);
    dictionary->callMethod(u"Add", {std::u16string(u"سلام"), true});
    dictionary->callMethod(u"Add", {std::u16string(u"b"), 2});
    EXPECT_EQ(std::get<int>(dictionary->getProperty(u"Count")), 2);
    // Finding "B" under the key "b" rests on the CompareMode that was set before any key was
    // added.
    EXPECT_TRUE(std::get<bool>(dictionary->callMethod(u"Exists", {std::u16string(u"B")})));
    // NoSuchMember fails at the name lookup, and Add fails in the call itself because the key "b"
    // exists; both surface as refused.
    for (const char16_t* member : {u"NoSuchMember", u"Add"}) { // Add: the key is there
        try {
            dictionary->callMethod(member, {std::u16string(u"b"), 3});
            FAIL() << "no error";
        } catch (const EautomationError& error) {
            EXPECT_EQ(error.failure(), TautomationFailure::refused);
        }
    }
}

TEST(ComAutomation, TheRunningInstanceFromTheRunningObjectTable) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const auto automation = makePlatformAutomation();
    // This one is made first, is never published and holds only "a", so the Count of 2 below shows
    // that the bind took the published instance.
    const auto first = automation->newObject(dictionaryId);
    first->callMethod(u"Add", {std::u16string(u"a"), 1});

    CLSID id{};
    ASSERT_TRUE(SUCCEEDED(CLSIDFromProgID(L"Scripting.Dictionary", &id)));
    IUnknown* registered = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                           reinterpret_cast<void**>(&registered))));
    DWORD cookie = 0;
    // Wine serves the table from rpcss, which a prefix made moments ago may
    // not answer yet: try again before giving up on this machine.
    HRESULT result = E_FAIL;
    // The loop stops at the first success; result starts as E_FAIL, so there is always at least
    // one attempt.
    for (int attempt = 0; attempt < 3 && FAILED(result); ++attempt) {
        result = RegisterActiveObject(registered, id, ACTIVEOBJECT_STRONG, &cookie);
    }
    if (FAILED(result)) {
        // GTEST_SKIP returns from the test, so the reference and the COM initialisation are given
        // back before it.
        registered->Release();
        CoUninitialize();
        GTEST_SKIP() << "the running-object table cannot be reached here (HRESULT 0x" << std::hex
                     << static_cast<unsigned long>(result) << ")";
    }
    const auto running = bindAutomationObject(*automation, dictionaryId);
    running->callMethod(u"Add", {std::u16string(u"x"), 1});
    running->callMethod(u"Add", {std::u16string(u"y"), 2});
    EXPECT_EQ(std::get<int>(automation->activeObject(dictionaryId)->getProperty(u"Count")), 2);
    // The entry is revoked before the last Release, because the table holds a strong reference of
    // its own.
    RevokeActiveObject(cookie, nullptr);
    registered->Release();
    CoUninitialize();
}

} // namespace
} // namespace tolvirak
