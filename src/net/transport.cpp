/*
 * Moves traffic between a session and its transport, one bounded round a call. Waiting events go
 * into the session first, then its queued packets go out, and the host's disconnects come last.
 * The outbox is the session's own container, emptied here once its packets have been sent.
 */
#include "net/transport.h"

#include "net/client_session.h"
#include "net/host_session.h"

namespace net {

void pumpHost(HostSession& host, const Transport& link, uint32_t now, int maxEvents) {
    LinkEvent e;
    for (int i = 0; i < maxEvents && link.poll(link.self, e); ++i) {
        switch (e.kind) {
            case LinkEvent::Kind::Connected: host.peerConnected(e.peer, now); break;
            case LinkEvent::Kind::Received:
                host.received(e.peer, e.bytes.data(), e.bytes.size(), now);
                break;
            case LinkEvent::Kind::Disconnected: host.peerDisconnected(e.peer, now); break;
        }
    }
    // Noted before the outbox is cleared, since an idle round skips the flush.
    const bool sending = !host.outbox().empty();
    for (const Outgoing& packet : host.outbox()) link.send(link.self, packet);
    host.outbox().clear();
    if (sending && link.flush) link.flush(link.self);
    // Runs after the sends, so a peer's last packets are handed over before its connection ends.
    for (PeerId peer : host.takeDisconnects()) link.disconnect(link.self, peer);
}

void pumpClient(ClientSession& client, const Transport& link, uint32_t now, int maxEvents) {
    LinkEvent e;
    for (int i = 0; i < maxEvents && link.poll(link.self, e); ++i) {
        switch (e.kind) {
            case LinkEvent::Kind::Connected: client.connected(now); break;
            case LinkEvent::Kind::Received:
                client.received(e.bytes.data(), e.bytes.size(), now);
                break;
            case LinkEvent::Kind::Disconnected: client.disconnected(now); break;
        }
    }
    // Comes before the outbox is read, so packets queued by the update leave in this same call.
    client.update(now);
    const bool sending = !client.outbox().empty();
    for (const Outgoing& packet : client.outbox()) link.send(link.self, packet);
    client.outbox().clear();
    if (sending && link.flush) link.flush(link.self);
}

}  // namespace net
