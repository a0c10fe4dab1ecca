#include "data/datacache/common_data.h"

#include <cstdio>
#include <cstring>

#include "data/datacache/datacache_globals.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"

vexoCommonData::vexoCommonData()
    : m_drawArmed(0),
      m_drawDelete(0),
      m_drawType(-1),
      m_drawColor(0xFFFF00),
      m_statusPosition(0),
      m_statusText{},
      m_statusTitle{},
      m_statusCode{} {
  InitializeCriticalSection(&m_statusLock);
}

vexoCommonData::~vexoCommonData() {
  saveUserFilesOnExit();
  DeleteCriticalSection(&m_statusLock);
}

void vexoCommonData::postMainframeStatusMessage(uint32_t code, LPCWSTR title, LPCWSTR text) {
  vexo::CriticalSectionLock guard(m_statusLock);
  const int32_t slot = m_statusPosition;
  m_statusCode[slot] = code;
  lstrcpynW(m_statusTitle[slot], (title != nullptr && title[0] != 0) ? title : u"系统提示",
            vexo::kStatusTitleChars);
  lstrcpynW(m_statusText[slot], text != nullptr ? text : u"", vexo::kStatusTextChars);
  // A null window would post to this thread's own queue: without a main frame nothing is posted.
  HWND mainframe = vexoGetMainFrameDataCache();
  if (mainframe != nullptr) PostMessageW(mainframe, WM_VEXO_STATUS_NOTICE, code, slot);
  m_statusPosition = slot + 1 == vexo::kStatusRingSlots ? 0 : slot + 1;
}

bool vexoCommonData::getMainframeStatusMessage(int32_t slot, uint32_t& code, std::u16string& title,
                                               std::u16string& text) {
  if (slot < 0 || slot >= vexo::kStatusRingSlots) return false;
  vexo::CriticalSectionLock guard(m_statusLock);
  code = m_statusCode[slot];
  title = m_statusTitle[slot];
  text = m_statusText[slot];
  return true;
}

int32_t vexoCommonData::GenerateGUID(char* out, int32_t size) {
  GUID guid;
  if (out == nullptr || size < vexo::kGuidTextBytes || CoCreateGuid(&guid) != S_OK) return -1;
  const int written = std::snprintf(
      out, static_cast<std::size_t>(size), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
      static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3),
      guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
      guid.Data4[6], guid.Data4[7]);
  return written;
}
