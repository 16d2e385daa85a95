/*
 * Answers the engine's hosting questions for one document: S_OK where the host decides, E_NOTIMPL
 * where the engine's default is to stand. The look and the external object are borrowed pointers,
 * so both must stay valid as long as a document can still ask.
 */
#include "browser/win32/document_ui_handler.h"

HRESULT CDocumentUIHandler::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDocHostUIHandler) return E_NOINTERFACE;
  *object = static_cast<IDocHostUIHandler*>(this);
  AddRef();
  return S_OK;
}

HRESULT CDocumentUIHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  // Shown: nothing. The page never gets the engine's menu.
  return S_OK;
}

HRESULT CDocumentUIHandler::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return S_OK;
  // Flags are only added, so what the structure already holds stays set. look_ must point to a
  // live DocumentLook here.
  if (!look_->show3DBorder) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
  if (!look_->showScrollBars) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
  return S_OK;
}

HRESULT CDocumentUIHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
  return E_NOTIMPL;
}

HRESULT CDocumentUIHandler::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  // The out pointer is cleared before declining, so that the caller finds no stale value in it.
  if (key) *key = nullptr;
  return E_NOTIMPL;
}

HRESULT CDocumentUIHandler::GetDropTarget(IDropTarget*, IDropTarget** target) {
  if (target) *target = nullptr;
  return E_NOTIMPL;
}

HRESULT CDocumentUIHandler::GetExternal(IDispatch** external) {
  if (!external) return E_POINTER;
  *external = external_;
  if (!external_) return E_NOTIMPL;
  // The caller releases what it is given.
  external_->AddRef();
  return S_OK;
}

HRESULT CDocumentUIHandler::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT CDocumentUIHandler::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
