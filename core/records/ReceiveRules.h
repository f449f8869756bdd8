#pragma once
// What the user lets Quorvel accept: from which chats, which kinds of file,
// and whether folders. Read from the settings page at switch-on into the run
// configuration; the defaults accept every offer, as before there were rules.
#include <vector>

#include "platform/Types.h"

namespace quorvel {

enum class ChatRuleMode {
  Every,            // every chat
  OnlyListed,       // only the chats listed
  EveryExceptListed // every chat but those listed
};

struct ReceiveRules {
  ChatRuleMode chatMode = ChatRuleMode::Every;
  // Chat titles as the client shows them (a contact's nick, a group's title),
  // one an entry, as the user typed them.
  std::vector<Text> chats;
  // Extensions never accepted, as the user typed them (with or without the
  // leading dot, any case).
  std::vector<Text> refusedTypes;
  bool folders = true;
};

}  // namespace quorvel
