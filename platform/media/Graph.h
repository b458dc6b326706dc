// The filter graph: filters added by name, pins connected by direct negotiation, the whole graph run and stopped.
// Stop returns only after every streaming thread has ended, so no filter is called after it.
#pragma once

#include "platform/media/BaseFilter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes a new converter filter that Connect may place between two pins whose types do not meet (a decoder or a
// colour converter). Installed by the program at start-up; without one Connect only joins pins directly.
using GraphConverterFactory = std::function<std::shared_ptr<IBaseFilter>()>;
void SetGraphConverterFactory(GraphConverterFactory factory);

class CFilterGraph {
  public:
    CFilterGraph() = default;
    ~CFilterGraph();
    CFilterGraph(const CFilterGraph&) = delete;
    CFilterGraph& operator=(const CFilterGraph&) = delete;

    // A name already in the graph gets a number appended, as the original graph does.
    HRESULT AddFilter(std::shared_ptr<IBaseFilter> filter, const WCHAR* name);
    // Disconnects the filter's pins first.
    HRESULT RemoveFilter(IBaseFilter* filter);
    HRESULT FindFilterByName(const WCHAR* name, std::shared_ptr<IBaseFilter>* filter);
    // Tries the output pin's types in order; the first that both pins accept and whose buffers can be agreed
    // joins them. On failure both pins stay unconnected.
    HRESULT Connect(IPin* out, IPin* in);
    HRESULT Disconnect(IPin* pin);
    // Commits every allocator, then starts the sources. A failure stops what was started.
    HRESULT Run();
    HRESULT Stop();
    FILTER_STATE GetState() const { return m_state; }

  private:
    HRESULT ConnectThroughConverter(IPin* out, IPin* in);
    HRESULT TryConnect(CBasePin* out, CBasePin* in, const CMediaType& mt);
    static void Unjoin(CBasePin* out, CBasePin* in);
    std::vector<std::shared_ptr<IBaseFilter>> m_filters;
    FILTER_STATE m_state = State_Stopped;
};

// The system reference clock: the layer's clock (platform/window Clock.h) in 100 ns units, so a test's manual
// clock paces whoever reads it.
class CSystemClock : public CUnknown, public IReferenceClock {
  public:
    HRESULT GetTime(REFERENCE_TIME* pTime) override;
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
};

// A new private system clock (what creating CLSID_SystemClock gives).
HRESULT CreateSystemClock(std::shared_ptr<IReferenceClock>* clock);
