#pragma once
// Word's and Office's event interfaces, and the add-in's end of their
// connection points: a sink of ours advised to one of Word's objects and
// unadvised when its subscription is dropped. Windows only.

#include "platform/com/windows/dispatchU.h"
#include "word/wordModel.h"

#include <functional>
#include <ocidl.h>
#include <span>

namespace tolvirak::dispatch {

// The identifiers are those of Word's type library (MSWORD.OLB) and of
// Office's (MSO.DLL), as Word's object model reference gives them.
//
// Word's application events: ApplicationEvents2 (Word 2000 on),
// ApplicationEvents3 (Word 2002 on) and ApplicationEvents4 (Word 2003 on)
// each repeat the members of the one before under the same DISPIDs, and
// WindowSelectionChange(Sel) is 12 in all three; Word 97's ApplicationEvents
// has no WindowSelectionChange.
inline constexpr IID applicationEvents2Id = {
    0x000209FE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID applicationEvents3Id = {
    0x00020A00, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID applicationEvents4Id = {
    0x00020A01, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr DISPID windowSelectionChangeId = 12;

// Office's command-bar events: _CommandBarButtonEvents with
// Click(Ctrl, CancelDefault) and _CommandBarComboBoxEvents with Change(Ctrl),
// each under DISPID 1.
inline constexpr IID commandBarButtonEventsId = {
    0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID commandBarComboBoxEventsId = {
    0x000C0354, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr DISPID commandBarClickId = 1;
inline constexpr DISPID commandBarChangeId = 1;

// One event that a sink is sent: its DISPID and its arguments (rgvarg holds
// them last first).
using TeventHandler = std::function<void(DISPID event, const DISPPARAMS& arguments)>;

// Advises a sink of ours to the connection point of source for the first of
// interfaces that source has one for; the sink hands every event to handler
// until the subscription is dropped, which unadvises it. Raises
// EwordCallRefused for member when source has none of them or refuses the
// sink. Nothing that handler throws leaves the sink: the event's call is
// answered as failedInvoke answers (DISP_E_EXCEPTION with the message when
// the caller gives an EXCEPINFO).
TWordSubscription adviseSink(IDispatch& source, std::span<const IID> interfaces, const char* member,
                             TeventHandler handler);

// Argument i (from 0, in the member's order) of an event, read through a
// VARIANT passed by reference; null when the event has fewer.
const VARIANT* eventArgument(const DISPPARAMS& arguments, UINT i) noexcept;

// How many sinks of ours are alive, in this process.
int liveEventSinks();

} // namespace tolvirak::dispatch
