/*
 * Keeps the graph's filters as shared pointers and joins their pins by trying the output pin's
 * media types in order, falling back to one converter filter made by a process-wide factory.
 * TryConnect checks the type on both pins, sets it on both, completes both ends, and undoes
 * everything through Unjoin at the first failure. Run pauses every filter before running any, and
 * Stop stops the CSource filters before the rest. The destructor stops the graph and then breaks
 * every pin connection.
 */
#include "platform/media/Graph.h"

#include "platform/window/Clock.h"

#include <algorithm>
#include <mutex>

namespace {
// Guards g_converter; readers copy the factory out under the lock and call the copy unlocked.
std::mutex g_converterLock;
GraphConverterFactory g_converter;
} // namespace

void SetGraphConverterFactory(GraphConverterFactory factory)
{
    std::lock_guard<std::mutex> guard(g_converterLock);
    g_converter = std::move(factory);
}

CFilterGraph::~CFilterGraph()
{
    Stop();
    // Disconnect on an unconnected pin just returns S_FALSE, so every pin of every filter can be
    // walked without checking first.
    for (auto& filter : m_filters) {
        for (int i = 0; i < filter->GetPinCount(); ++i) {
            if (CBasePin* pin = filter->GetPin(i))
                Disconnect(pin);
        }
    }
}

HRESULT CFilterGraph::AddFilter(std::shared_ptr<IBaseFilter> filter, const WCHAR* name)
{
    if (!filter)
        return E_POINTER;
    // The same filter object cannot be added twice. A different object may ask for a name already
    // in use, and that name is then numbered.
    if (std::find(m_filters.begin(), m_filters.end(), filter) != m_filters.end())
        return E_INVALIDARG;
    std::wstring base = name ? name : L"";
    std::wstring unique = base;
    // Numbers are appended to the base name, not chained. With "Cam" and "Cam 1" taken the next
    // filter gets "Cam 2", and S_FALSE reports the rename.
    for (int n = 1;; ++n) {
        std::shared_ptr<IBaseFilter> existing;
        if (FindFilterByName(unique.c_str(), &existing) != S_OK)
            break;
        unique = base + L" " + std::to_wstring(n);
    }
    filter->JoinedGraph(unique);
    m_filters.push_back(std::move(filter));
    return unique == base ? S_OK : S_FALSE;
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter)
{
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](auto& f) { return f.get() == filter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    // The filter is stopped before its pins are broken. Erasing it may then drop the last
    // reference to it.
    filter->Stop();
    for (int i = 0; i < filter->GetPinCount(); ++i) {
        if (CBasePin* pin = filter->GetPin(i))
            Disconnect(pin);
    }
    m_filters.erase(it);
    return S_OK;
}

HRESULT CFilterGraph::FindFilterByName(const WCHAR* name, std::shared_ptr<IBaseFilter>* filter)
{
    if (!name || !filter)
        return E_POINTER;
    for (auto& f : m_filters) {
        if (f->GraphName() == name) {
            *filter = f;
            return S_OK;
        }
    }
    // The output is cleared on a miss, so no earlier filter is left in it.
    filter->reset();
    return VFW_E_NOT_FOUND;
}

void CFilterGraph::Unjoin(CBasePin* out, CBasePin* in)
{
    // Both filters hear of the break before the links and types are cleared.
    out->BreakConnect();
    in->BreakConnect();
    out->m_Connected = nullptr;
    in->m_Connected = nullptr;
    out->m_mt.Reset();
    in->m_mt.Reset();
}

HRESULT CFilterGraph::TryConnect(CBasePin* out, CBasePin* in, const CMediaType& mt)
{
    HRESULT hr = out->CheckMediaType(&mt);
    // An answer that is not a failure but not S_OK, such as S_FALSE, still rejects the type.
    if (hr != S_OK)
        return FAILED(hr) ? hr : VFW_E_INVALIDMEDIATYPE;
    hr = in->CheckMediaType(&mt);
    if (hr != S_OK)
        return FAILED(hr) ? hr : VFW_E_INVALIDMEDIATYPE;
    // The links are set before the types and completions, so Unjoin can undo a failure in any of
    // the four later steps. The input pin is set and completed before the output pin.
    out->m_Connected = in;
    in->m_Connected = out;
    hr = in->SetMediaType(&mt);
    if (SUCCEEDED(hr))
        hr = out->SetMediaType(&mt);
    if (SUCCEEDED(hr))
        hr = in->CompleteConnect(out);
    if (SUCCEEDED(hr))
        hr = out->CompleteConnect(in);
    if (FAILED(hr))
        Unjoin(out, in);
    return hr;
}

HRESULT CFilterGraph::Connect(IPin* out, IPin* in)
{
    if (!out || !in)
        return E_POINTER;
    if (out->Direction() != PINDIR_OUTPUT || in->Direction() != PINDIR_INPUT)
        return E_INVALIDARG;
    if (out->IsConnected() || in->IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    // Pins are joined only in a stopped graph.
    if (m_state != State_Stopped)
        return VFW_E_WRONG_STATE;
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    // Types are enumerated until the output pin answers anything but S_OK. The last failure is
    // returned if no converter helps, and VFW_E_NO_ACCEPTABLE_TYPES is returned when the pin
    // offered no type at all.
    for (int pos = 0;; ++pos) {
        CMediaType mt;
        HRESULT hr = out->GetMediaType(pos, &mt);
        if (hr != S_OK)
            break;
        hr = TryConnect(out, in, mt);
        if (SUCCEEDED(hr))
            return S_OK;
        last = hr;
    }
    if (SUCCEEDED(ConnectThroughConverter(out, in)))
        return S_OK;
    return last;
}

HRESULT CFilterGraph::ConnectThroughConverter(IPin* out, IPin* in)
{
    GraphConverterFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_converterLock);
        factory = g_converter;
    }
    if (!factory)
        return E_FAIL;
    std::shared_ptr<IBaseFilter> converter = factory();
    // Pin 0 is taken as the converter's input and pin 1 as its output.
    if (!converter || converter->GetPinCount() < 2)
        return E_FAIL;
    // The converter is added as "Converter", numbered if that name is already taken.
    if (FAILED(AddFilter(converter, L"Converter")))
        return E_FAIL;
    IPin* convIn = converter->GetPin(0);
    IPin* convOut = converter->GetPin(1);
    HRESULT hr = E_FAIL;
    // The converter's own connections are direct: one converter at most between two pins.
    for (int pos = 0; convIn && convOut; ++pos) {
        CMediaType mt;
        if (out->GetMediaType(pos, &mt) != S_OK)
            break;
        if (SUCCEEDED(TryConnect(out, convIn, mt))) {
            hr = S_OK;
            break;
        }
    }
    // The converter's output is tried against the downstream pin only after the upstream side has
    // joined.
    if (SUCCEEDED(hr)) {
        hr = VFW_E_NO_ACCEPTABLE_TYPES;
        for (int pos = 0;; ++pos) {
            CMediaType mt;
            if (convOut->GetMediaType(pos, &mt) != S_OK)
                break;
            if (SUCCEEDED(TryConnect(convOut, in, mt))) {
                hr = S_OK;
                break;
            }
        }
    }
    // Removing the converter also disconnects an upstream side that did join.
    if (FAILED(hr))
        RemoveFilter(converter.get());
    return hr;
}

HRESULT CFilterGraph::Disconnect(IPin* pin)
{
    if (!pin)
        return E_POINTER;
    CBasePin* peer = pin->ConnectedTo();
    if (!peer)
        return S_FALSE;
    // Unjoin takes the output pin first, whichever end was passed in.
    if (pin->Direction() == PINDIR_OUTPUT)
        Unjoin(pin, peer);
    else
        Unjoin(peer, pin);
    return S_OK;
}

HRESULT CFilterGraph::Run()
{
    if (m_state == State_Running)
        return S_OK;
    // Downstream filters take samples once paused; the sources start their threads only in Run.
    for (auto& filter : m_filters) {
        // Every filter is paused before any of them runs. A failure in either pass stops the whole
        // graph.
        HRESULT hr = filter->Pause();
        if (FAILED(hr)) {
            Stop();
            return hr;
        }
    }
    m_state = State_Paused;
    for (auto& filter : m_filters) {
        HRESULT hr = filter->Run(0);
        if (FAILED(hr)) {
            Stop();
            return hr;
        }
    }
    m_state = State_Running;
    return S_OK;
}

HRESULT CFilterGraph::Stop()
{
    // Sources first: once their threads are joined nothing calls into the graph any more.
    for (auto& filter : m_filters) {
        // The dynamic_cast picks out the sources for this first pass and skips them in the second.
        if (dynamic_cast<CSource*>(filter.get()))
            filter->Stop();
    }
    for (auto& filter : m_filters) {
        if (!dynamic_cast<CSource*>(filter.get()))
            filter->Stop();
    }
    // The state becomes Stopped and S_OK is returned even when nothing was running.
    m_state = State_Stopped;
    return S_OK;
}

// Milliseconds times 10000 gives 100 ns units, so 1500 ms reads as 15,000,000.
HRESULT CSystemClock::GetTime(REFERENCE_TIME* pTime)
{
    if (!pTime)
        return E_POINTER;
    *pTime = static_cast<REFERENCE_TIME>(platform::clock::NowMs()) * 10000;
    return S_OK;
}

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IReferenceClock)
        return GetInterface(static_cast<IReferenceClock*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Each call makes a separate clock object, and all of them read the same layer clock.
HRESULT CreateSystemClock(std::shared_ptr<IReferenceClock>* clock)
{
    if (!clock)
        return E_POINTER;
    *clock = std::make_shared<CSystemClock>();
    return S_OK;
}
