/*
 * Watches the default sink through libpulse on a threaded mainloop. Once connected, it subscribes
 * to sink, sink-input and server events, and each one starts a refresh round. A round gets the
 * default sink's name from the server info, then that sink's mute, volume and index, then this
 * process's streams on that sink. finishRound() combines these, and post() queues the result to
 * the owner's thread, where publish() emits changed() only when the state differs. A lost
 * connection posts an unknown state and reconnects 2 s later unless closing.
 */
#include "pulse_output_level.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <unistd.h>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcLevel, "korva.audio")

constexpr pa_usec_t kReconnectUs = 2 * PA_USEC_PER_SEC;

// The loudest channel as a fraction of normal volume: half of PA_VOLUME_NORM gives 0.5.
double ratio(const pa_cvolume& volume) {
    return double(pa_cvolume_max(&volume)) / double(PA_VOLUME_NORM);
}
} // namespace

struct PulseOutputLevel::Query {
    PulseOutputLevel* owner = nullptr;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* retry = nullptr;
    bool closing = false;
    // A round of questions is under way; another change during it asks for one more.
    bool busy = false;
    bool again = false;
    // The process id as text, compared with each stream's process-id property to pick out this
    // console's own streams.
    QByteArray pid = QByteArray::number(qint64(::getpid()));
    // Gathered during a round.
    uint32_t sinkIndex = PA_INVALID_INDEX;
    State round;
    bool streamMuted = false;
    // Stays -1 while no own stream has been seen in this round.
    double streamVolume = -1;

    void connect();
    void drop();
    void refresh();
    void finishRound(bool ok);
    void post(State state);

    static void onState(pa_context* context, void* self);
    static void onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self);
    static void onServer(pa_context* context, const pa_server_info* info, void* self);
    static void onSink(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void onStream(pa_context* context, const pa_sink_input_info* info, int eol, void* self);
    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self);
};

void PulseOutputLevel::Query::connect() {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "KORVA (volume)");
    context = pa_context_new_with_proplist(api, "KORVA (volume)", props);
    pa_proplist_free(props);
    if (!context)
        return;
    pa_context_set_state_callback(context, &Query::onState, this);
    // Never starts a server of its own: the sound server is the desktop's.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        drop();
}

// Reached on a connect failure, a failed or ended context, and from close(). The callbacks are
// cleared before the disconnect, so onState is not called for this context again. It posts an
// unknown state and schedules one retry unless closing or a retry is already pending.
void PulseOutputLevel::Query::drop() {
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    busy = false;
    again = false;
    post(State{});
    if (closing || retry)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kReconnectUs);
    retry = api->time_new(api, &when, &Query::onRetry, this);
}

void PulseOutputLevel::Query::onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                      void* self) {
    auto* query = static_cast<Query*>(self);
    // The timer fires once; it is freed and cleared so a later drop() can schedule another.
    api->time_free(event);
    query->retry = nullptr;
    if (!query->closing && !query->context)
        query->connect();
}

void PulseOutputLevel::Query::onState(pa_context* context, void* self) {
    auto* query = static_cast<Query*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        pa_context_set_subscribe_callback(context, &Query::onEvent, self);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                 PA_SUBSCRIPTION_MASK_SERVER);
        // Only the subscription request is sent; its answer is not awaited.
        if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        query->refresh();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->drop();
        break;
    default:
        break;
    }
}

void PulseOutputLevel::Query::onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
    static_cast<Query*>(self)->refresh();
}

void PulseOutputLevel::Query::refresh() {
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    // A change during a round only sets again, so one more round follows it instead of two rounds
    // mixing their results.
    if (busy) {
        again = true;
        return;
    }
    busy = true;
    again = false;
    round = State{};
    sinkIndex = PA_INVALID_INDEX;
    streamMuted = false;
    streamVolume = -1;
    if (pa_operation* op = pa_context_get_server_info(context, &Query::onServer, this))
        pa_operation_unref(op);
    else
        finishRound(false);
}

void PulseOutputLevel::Query::onServer(pa_context* context, const pa_server_info* info, void* self) {
    auto* query = static_cast<Query*>(self);
    // Without a default sink the round fails and nothing is posted, so the last published state
    // stays.
    if (!info || !info->default_sink_name) {
        query->finishRound(false);
        return;
    }
    if (pa_operation* op =
            pa_context_get_sink_info_by_name(context, info->default_sink_name, &Query::onSink, self))
        pa_operation_unref(op);
    else
        query->finishRound(false);
}

void PulseOutputLevel::Query::onSink(pa_context* context, const pa_sink_info* info, int eol, void* self) {
    auto* query = static_cast<Query*>(self);
    if (eol < 0) {
        query->finishRound(false);
        return;
    }
    // The callback comes once per sink and then once more at the end of the list with no info;
    // only then is the stream list asked for.
    if (info) {
        query->sinkIndex = info->index;
        query->round.muted = info->mute != 0;
        query->round.volume = ratio(info->volume);
        return;
    }
    // No sink arrived for that name, for example because it vanished between the two queries.
    if (query->sinkIndex == PA_INVALID_INDEX) {
        query->finishRound(false);
        return;
    }
    if (pa_operation* op = pa_context_get_sink_input_info_list(context, &Query::onStream, self))
        pa_operation_unref(op);
    else
        query->finishRound(false);
}

void PulseOutputLevel::Query::onStream(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    auto* query = static_cast<Query*>(self);
    if (eol < 0) {
        query->finishRound(false);
        return;
    }
    // The end of the list finishes the round successfully, even when no own stream was found.
    if (!info) {
        query->finishRound(true);
        return;
    }
    // This console's own streams on the default sink: the siren's among them.
    const char* pid =
        info->proplist ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (info->sink != query->sinkIndex || !pid || query->pid != pid)
        return;
    // Any muted own stream mutes the result, and the quietest one sets the volume: a sink at 0.8
    // with streams at 1.0 and 0.5 gives 0.8 × 0.5 = 0.4.
    query->streamMuted = query->streamMuted || info->mute != 0;
    const double volume = info->has_volume ? ratio(info->volume) : 1.0;
    query->streamVolume = query->streamVolume < 0 ? volume : std::min(query->streamVolume, volume);
}

void PulseOutputLevel::Query::finishRound(bool ok) {
    busy = false;
    if (ok) {
        State state = round;
        state.known = true;
        state.muted = state.muted || streamMuted;
        if (streamVolume >= 0)
            state.volume *= streamVolume;
        post(state);
    }
    if (again)
        refresh();
}

void PulseOutputLevel::Query::post(State state) {
    // The state is captured by value, and publish() runs on the owner's thread.
    QMetaObject::invokeMethod(
        owner, [owner = owner, state] { owner->publish(state); }, Qt::QueuedConnection);
}

PulseOutputLevel::PulseOutputLevel() {
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop) {
        qCWarning(lcLevel) << "cannot watch the output's volume: no PulseAudio mainloop";
        return;
    }
    pa_threaded_mainloop_set_name(m_mainloop, "korva-volume");
    m_query = new Query;
    m_query->owner = this;
    m_query->mainloop = m_mainloop;
    // The lock is held across the start so that connect() completes before any callback can run on
    // the mainloop thread.
    pa_threaded_mainloop_lock(m_mainloop);
    if (pa_threaded_mainloop_start(m_mainloop) == 0)
        m_query->connect();
    pa_threaded_mainloop_unlock(m_mainloop);
}

PulseOutputLevel::~PulseOutputLevel() {
    close();
}

void PulseOutputLevel::close() {
    if (!m_mainloop)
        return;
    pa_threaded_mainloop_lock(m_mainloop);
    m_query->closing = true;
    // Freeing the pending retry first means drop() below schedules none, and closing keeps onRetry
    // from connecting.
    if (m_query->retry) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
        api->time_free(m_query->retry);
        m_query->retry = nullptr;
    }
    m_query->drop();
    pa_threaded_mainloop_unlock(m_mainloop);
    // The lock is released first so the mainloop thread can finish its iteration and stop.
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
    m_mainloop = nullptr;
    // The Query is deleted only after its thread has stopped, so no callback can still reach it.
    delete std::exchange(m_query, nullptr);
}

void PulseOutputLevel::publish(State state) {
    if (state == m_state)
        return;
    // Logged only for a known state whose mute changed or that was unknown before; volume changes
    // alone are not logged.
    if (state.known && (state.muted != m_state.muted || !m_state.known))
        qCInfo(lcLevel) << "default output" << (state.muted ? "muted" : "not muted") << "at"
                        << qRound(state.volume * 100) << "%";
    m_state = state;
    Q_EMIT changed();
}

} // namespace korva
