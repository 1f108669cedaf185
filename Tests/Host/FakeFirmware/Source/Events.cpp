/** @file
  Events, timers on virtual time, and the TPL with its checks: a TPL is
  never raised below the current level nor restored above it, notify
  functions run at their own TPL as soon as the current level allows, and a
  notify function must return at the level it was called at.
**/

#include "Services.h"

namespace Zr::Host {
namespace {

constexpr UINT64 kEventSignature = 0x544E455645484B46ull;  // "FKHEVENT"
// The exit-boot-services and address-change types include EVT_NOTIFY_SIGNAL.
constexpr UINT32 kKnownTypes = EVT_TIMER | EVT_RUNTIME | EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL |
                               EVT_SIGNAL_EXIT_BOOT_SERVICES | EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE;
/// Virtual time a wait may take before the fake calls it a hang.
constexpr UINT64 kLongestWaitNs = 3600ull * 1000 * 1000 * 1000;

BOOLEAN ValidNotifyTpl(EFI_TPL Tpl)
{
  return (Tpl > TPL_APPLICATION) && (Tpl <= TPL_HIGH_LEVEL);
}

EFI_STATUS EFIAPI FakeCreateEvent(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_EVENT *Event)
{
  EFI_STATUS Status = Fw().Enter("CreateEvent");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Fw().CreateEvent(Type, Tpl, Notify, Context, nullptr, Event);
}

EFI_STATUS EFIAPI FakeCreateEventEx(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, CONST VOID *Context,
                                    CONST EFI_GUID *Group, EFI_EVENT *Event)
{
  EFI_STATUS Status = Fw().Enter("CreateEventEx", (Group == nullptr) ? std::string() : GuidText(*Group));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Fw().CreateEvent(Type, Tpl, Notify, const_cast<VOID *>(Context), Group, Event);
}

EFI_STATUS EFIAPI FakeCloseEvent(EFI_EVENT Event)
{
  EFI_STATUS Status = Fw().Enter("CloseEvent");
  return EFI_ERROR(Status) ? Status : Fw().CloseEvent(Event);
}

EFI_STATUS EFIAPI FakeSignalEvent(EFI_EVENT Event)
{
  EFI_STATUS Status = Fw().Enter("SignalEvent");
  return EFI_ERROR(Status) ? Status : Fw().SignalEvent(Event);
}

EFI_STATUS EFIAPI FakeCheckEvent(EFI_EVENT Event)
{
  EFI_STATUS Status = Fw().Enter("CheckEvent");
  return EFI_ERROR(Status) ? Status : Fw().CheckEvent(Event);
}

EFI_STATUS EFIAPI FakeWaitForEvent(UINTN Count, EFI_EVENT *Events, UINTN *Index)
{
  EFI_STATUS Status = Fw().Enter("WaitForEvent");
  return EFI_ERROR(Status) ? Status : Fw().WaitForEvent(Count, Events, Index);
}

EFI_STATUS EFIAPI FakeSetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime)
{
  EFI_STATUS Status = Fw().Enter("SetTimer");
  return EFI_ERROR(Status) ? Status : Fw().SetTimer(Event, Type, TriggerTime);
}

EFI_TPL EFIAPI FakeRaiseTpl(EFI_TPL NewTpl)
{
  Fw().Enter("RaiseTPL");
  return Fw().RaiseTpl(NewTpl);
}

VOID EFIAPI FakeRestoreTpl(EFI_TPL OldTpl)
{
  Fw().Enter("RestoreTPL");
  Fw().RestoreTpl(OldTpl);
}

}  // namespace

VOID FillEventServices(EFI_BOOT_SERVICES &Boot)
{
  Boot.RaiseTPL = FakeRaiseTpl;
  Boot.RestoreTPL = FakeRestoreTpl;
  Boot.CreateEvent = FakeCreateEvent;
  Boot.CreateEventEx = FakeCreateEventEx;
  Boot.SetTimer = FakeSetTimer;
  Boot.WaitForEvent = FakeWaitForEvent;
  Boot.SignalEvent = FakeSignalEvent;
  Boot.CloseEvent = FakeCloseEvent;
  Boot.CheckEvent = FakeCheckEvent;
}

Firmware::Event *Firmware::FindEvent(EFI_EVENT Value) const
{
  for (const auto &Entry : mEvents) {
    if (Entry.get() == Value) {
      return Entry.get();
    }
  }
  return nullptr;
}

EFI_STATUS Firmware::CreateEvent(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, VOID *Context,
                                 const EFI_GUID *Group, EFI_EVENT *Created)
{
  if ((Created == nullptr) || ((Type & ~kKnownTypes) != 0) ||
      (((Type & EVT_NOTIFY_WAIT) != 0) && ((Type & EVT_NOTIFY_SIGNAL) != 0))) {
    return EFI_INVALID_PARAMETER;
  }
  BOOLEAN Notifies = (Type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL)) != 0;
  if (Notifies && ((Notify == nullptr) || !ValidNotifyTpl(Tpl))) {
    return EFI_INVALID_PARAMETER;
  }
  auto Entry = std::make_unique<Event>();
  Entry->Signature = kEventSignature;
  Entry->Type = Type;
  Entry->NotifyTpl = Tpl;
  Entry->Notify = Notify;
  Entry->Context = Context;
  Entry->Serial = ++mEventSerial;
  if (Group != nullptr) {
    Entry->Group = *Group;
  }
  *Created = Entry.get();
  mEvents.push_back(std::move(Entry));
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::CloseEvent(EFI_EVENT Value)
{
  Event *Target = FindEvent(Value);
  if (Target == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::erase_if(mRegistrations,
                [Target](const std::unique_ptr<NotifyRegistration> &Entry) { return Entry->Target == Target; });
  std::erase_if(mEvents, [Target](const std::unique_ptr<Event> &Entry) { return Entry.get() == Target; });
  return EFI_SUCCESS;
}

VOID Firmware::SignalOne(Event &Target)
{
  if ((Target.Type & EVT_NOTIFY_SIGNAL) != 0) {
    Target.Queued = TRUE;  // queuing the notification consumes the signal
  } else {
    Target.Signaled = TRUE;
  }
}

EFI_STATUS Firmware::SignalEvent(EFI_EVENT Value)
{
  Event *Target = FindEvent(Value);
  if (Target == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Target->Group.has_value()) {
    for (const auto &Member : mEvents) {
      if (Member->Group.has_value() && SameGuid(*Member->Group, *Target->Group)) {
        SignalOne(*Member);
      }
    }
  } else {
    SignalOne(*Target);
  }
  DispatchNotifications();
  return EFI_SUCCESS;
}

VOID Firmware::SignalGroup(const EFI_GUID &Group)
{
  for (const auto &Member : mEvents) {
    if (Member->Group.has_value() && SameGuid(*Member->Group, Group)) {
      SignalOne(*Member);
    }
  }
  DispatchNotifications();
}

VOID Firmware::DispatchNotifications()
{
  for (;;) {
    Event *Next = nullptr;
    for (const auto &Entry : mEvents) {
      if (Entry->Queued && (Entry->NotifyTpl > mTpl) && ((Next == nullptr) || (Entry->NotifyTpl > Next->NotifyTpl))) {
        Next = Entry.get();
      }
    }
    if (Next == nullptr) {
      return;
    }
    Next->Queued = FALSE;
    EFI_TPL Caller = mTpl;
    EFI_TPL Level = Next->NotifyTpl;
    mTpl = Level;
    mDispatchDepth++;
    // The notify function may close its own event: touch nothing of it after.
    Next->Notify(Next, Next->Context);
    mDispatchDepth--;
    if (mTpl != Level) {
      ZR_FAKE_FAULT("a notify function returned at TPL " << mTpl << " instead of " << Level);
    }
    mTpl = Caller;
  }
}

EFI_STATUS Firmware::CheckEvent(EFI_EVENT Value)
{
  Event *Target = FindEvent(Value);
  if ((Target == nullptr) || ((Target->Type & EVT_NOTIFY_SIGNAL) != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Target->Signaled && ((Target->Type & EVT_NOTIFY_WAIT) != 0)) {
    // A wait event's notify function decides whether it is signalled.
    EFI_TPL Caller = mTpl;
    if (Target->NotifyTpl > Caller) {
      mTpl = Target->NotifyTpl;
      Target->Notify(Target, Target->Context);
      mTpl = Caller;
    }
  }
  if (Target->Signaled) {
    Target->Signaled = FALSE;
    return EFI_SUCCESS;
  }
  return EFI_NOT_READY;
}

EFI_STATUS Firmware::WaitForEvent(UINTN Count, EFI_EVENT *Events, UINTN *Index)
{
  if ((Count == 0) || (Events == nullptr) || (Index == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (mTpl != TPL_APPLICATION) {
    return EFI_UNSUPPORTED;
  }
  UINT64 Start = mNowNs;
  for (;;) {
    for (UINTN Entry = 0; Entry < Count; Entry++) {
      EFI_STATUS Status = CheckEvent(Events[Entry]);
      if (Status != EFI_NOT_READY) {
        *Index = Entry;
        return Status;
      }
    }
    // Nothing yet: let virtual time run to the next timer.
    UINT64 Next = MAX_UINT64;
    for (const auto &Entry : mEvents) {
      if (Entry->TimerArmed && (Entry->DueNs < Next)) {
        Next = Entry->DueNs;
      }
    }
    if ((Next == MAX_UINT64) || (Next - Start > kLongestWaitNs)) {
      ZR_FAKE_FAULT("WaitForEvent would wait for ever: nothing can signal its events");
      throw Hang("WaitForEvent waits for ever");
    }
    Advance((Next > mNowNs) ? (Next - mNowNs) : 0);
  }
}

EFI_STATUS Firmware::SetTimer(EFI_EVENT Value, EFI_TIMER_DELAY Type, UINT64 TriggerTime)
{
  Event *Target = FindEvent(Value);
  if ((Target == nullptr) || ((Target->Type & EVT_TIMER) == 0) || (Type > TimerRelative)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Type == TimerCancel) {
    Target->TimerArmed = FALSE;
    return EFI_SUCCESS;
  }
  // 100 ns units; a zero period ticks every 10 ms like the platform timer.
  UINT64 Delay = TriggerTime * 100;
  if ((Type == TimerPeriodic) && (Delay == 0)) {
    Delay = 10 * 1000 * 1000;
  }
  Target->TimerArmed = TRUE;
  Target->DueNs = mNowNs + Delay;
  Target->PeriodNs = (Type == TimerPeriodic) ? Delay : 0;
  if (Delay == 0) {
    FireDueTimers(mNowNs);
  }
  return EFI_SUCCESS;
}

VOID Firmware::FireDueTimers(UINT64 UntilNs)
{
  for (;;) {
    Event *Next = nullptr;
    for (const auto &Entry : mEvents) {
      if (Entry->TimerArmed && (Entry->DueNs <= UntilNs) && ((Next == nullptr) || (Entry->DueNs < Next->DueNs))) {
        Next = Entry.get();
      }
    }
    if (Next == nullptr) {
      return;
    }
    if (Next->DueNs > mNowNs) {
      mNowNs = Next->DueNs;
    }
    if (Next->PeriodNs != 0) {
      Next->DueNs += Next->PeriodNs;
    } else {
      Next->TimerArmed = FALSE;
    }
    SignalEvent(Next);
  }
}

VOID Firmware::Advance(UINT64 Nanoseconds)
{
  UINT64 Target = mNowNs + Nanoseconds;
  FireDueTimers(Target);
  mNowNs = Target;
}

EFI_TPL Firmware::RaiseTpl(EFI_TPL NewTpl)
{
  EFI_TPL Old = mTpl;
  if (NewTpl < Old) {
    ZR_FAKE_FAULT("RaiseTPL(" << NewTpl << ") below the current TPL " << Old);
  }
  if (NewTpl > TPL_HIGH_LEVEL) {
    ZR_FAKE_FAULT("RaiseTPL(" << NewTpl << ") above TPL_HIGH_LEVEL");
  }
  mTpl = NewTpl;
  return Old;
}

VOID Firmware::RestoreTpl(EFI_TPL OldTpl)
{
  if (OldTpl > mTpl) {
    ZR_FAKE_FAULT("RestoreTPL(" << OldTpl << ") above the current TPL " << mTpl);
  }
  mTpl = OldTpl;
  DispatchNotifications();
}

}  // namespace Zr::Host
