/*
 * Tests for the channel types. A bounded try_send hands a refused value back with a Full or
 * Disconnected status. The receiver reports Disconnected only once every Sender copy is gone and
 * every queued value has been taken. A blocked receive wakes when the last sender goes. The event
 * channel takes any number of values and drain empties it without waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pdf/channel.h"

using namespace pagix::pdf;

TEST(Channel, BoundedSendGivesTheValueBackWhenFullOrDisconnected) {
  // With capacity 2, "a" and "b" fill the queue, so "c" comes back in `rejected`.
  auto [sender, receiver] = make_channel<std::string>(2);
  EXPECT_TRUE(sender.try_send("a").sent());
  EXPECT_TRUE(sender.try_send("b").sent());
  auto full = sender.try_send("c");
  EXPECT_EQ(full.status, SendStatus::Full);
  EXPECT_EQ(full.rejected, "c");

  EXPECT_EQ(receiver.try_receive().value, "a");
  // Taking "a" frees one slot, so "d" fits again.
  EXPECT_TRUE(sender.try_send("d").sent());

  // Dropping the receiver disconnects the channel; the next send returns "e" unsent.
  receiver.reset();
  auto gone = sender.try_send("e");
  EXPECT_EQ(gone.status, SendStatus::Disconnected);
  EXPECT_EQ(gone.rejected, "e");
}

TEST(Channel, ReceiverSeesDisconnectionOnlyAfterTheLastSenderAndTheLastValue) {
  auto [sender, receiver] = make_channel<int>(JOB_QUEUE_CAPACITY);
  // The copy is a second live sender, so resetting the first alone does not end the channel.
  Sender<int> second = sender;
  ASSERT_TRUE(sender.try_send(1).sent());
  sender.reset();
  EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Received);
  EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);  // `second` still lives

  ASSERT_TRUE(second.try_send(2).sent());
  second.reset();
  EXPECT_EQ(receiver.receive(), 2);  // a value sent before the end is still delivered
  EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Disconnected);
  EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, BlockedReceiveWakesWhenTheLastSenderGoes) {
  auto [sender, receiver] = make_channel<int>(1);
  // `got` starts at 7, so finding nullopt proves receive returned on disconnection.
  std::optional<int> got = 7;
  std::thread waiter([&receiver, &got] { got = receiver.receive(); });
  sender.reset();
  waiter.join();
  EXPECT_EQ(got, std::nullopt);
}

TEST(Channel, EventChannelIsUnboundedAndDrainsWithoutWaiting) {
  EventChannel channel = make_event_channel();
  // All 1000 sends succeed, far past any bound the other channels had.
  for (uint64_t i = 0; i < 1000; ++i) ASSERT_TRUE(channel.sender.try_send(event::DocumentClosed{i}).sent());
  EXPECT_EQ(channel.receiver.drain().size(), 1000u);
  EXPECT_TRUE(channel.receiver.drain().empty());

  channel.receiver.reset();
  auto back = channel.sender.try_send(event::OpenFailed{"x", 3});
  EXPECT_EQ(back.status, SendStatus::Disconnected);
  ASSERT_TRUE(back.rejected.has_value());
  EXPECT_EQ(std::get<event::OpenFailed>(*back.rejected).generation, 3u);
}

// A timed receive tells a quiet channel from an ended one; the waiting stamp is the arrival of
// the oldest value still waiting, and none once the queue is empty.
TEST(Channel, TimedReceiveAndTheTimeTheOldestValueHasWaited) {
  using namespace std::chrono_literals;
  auto [sender, receiver] = make_channel<int>(4);
  EXPECT_EQ(receiver.receive_for(1ms).status, ReceiveStatus::Empty);
  EXPECT_EQ(receiver.waiting_since(), std::nullopt);

  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(sender.try_send(1).sent());
  const auto first = receiver.waiting_since();
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(*first, before);
  ASSERT_TRUE(sender.try_send(2).sent());
  // A second value leaves the stamp alone: it belongs to the oldest waiting value.
  EXPECT_EQ(receiver.waiting_since(), first);

  ReceiveResult<int> got = receiver.receive_for(1h);
  EXPECT_EQ(got.status, ReceiveStatus::Received);
  EXPECT_EQ(got.value, 1);
  EXPECT_EQ(receiver.try_receive().value, 2);
  EXPECT_EQ(receiver.waiting_since(), std::nullopt);

  // Resetting the sender ends this wait long before the hour runs out.
  std::thread waiter([&receiver] { EXPECT_EQ(receiver.receive_for(1h).status, ReceiveStatus::Disconnected); });
  sender.reset();
  waiter.join();
}
