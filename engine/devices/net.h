/* devices/net.h: the engine's UDP channel as the simulation frame sees it.
 * The channel is never opened in this program, so both operations do
 * nothing; the frame still calls them once per pass so that an open channel
 * would send and receive without the frame changing.
 */
#ifndef DEVICES_NET_H
#define DEVICES_NET_H

/* Sends the records pending in the outgoing packet and polls once; does
 * nothing (polling included) while the channel is closed or nothing is
 * pending. Never blocks; send errors are not reported. */
void _ZIZnet_flush();

/* Hands a received datagram to the channel's dispatcher; does nothing while
 * the channel is closed. Never blocks. */
void _ZIZnet_poll();

#endif
