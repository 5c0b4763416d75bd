/*
 * Keeps screen-reader names and descriptions for window controls through IAccPropServices. The
 * constructor creates the service; Name and Describe set a string property on the control's client
 * object and record the control in annotated_ once. The destructor clears both properties on each
 * recorded control, then releases the service. If creation fails, services_ stays null and every
 * method returns at once.
 */
#include "app/win32/accessible.h"

// initguid.h first: this file defines the annotation's GUIDs it uses.
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <array>

namespace win32 {

AccessibleNames::AccessibleNames() {
  void* services = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, &services)))
    services_ = static_cast<IAccPropServices*>(services);
}

AccessibleNames::~AccessibleNames() {
  if (!services_) return;
  // Both properties are cleared for every control, whichever of them was set.
  std::array<MSAAPROPID, 2> props{PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
  for (HWND control : annotated_)
    services_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props.data(),
                              static_cast<int>(props.size()));
  services_->Release();
}

void AccessibleNames::Name(HWND control, const std::wstring& name) {
  if (!services_) return;
  services_->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                            PROPID_ACC_NAME, name.c_str());
  // A control that is both named and described is recorded only once.
  if (std::find(annotated_.begin(), annotated_.end(), control) == annotated_.end())
    annotated_.push_back(control);
}

void AccessibleNames::Describe(HWND control, const std::wstring& description) {
  if (!services_) return;
  services_->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                            PROPID_ACC_DESCRIPTION, description.c_str());
  if (std::find(annotated_.begin(), annotated_.end(), control) == annotated_.end())
    annotated_.push_back(control);
}

}  // namespace win32
