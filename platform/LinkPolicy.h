#pragma once

// What a safe save does when its target is a link. FollowLinks: the user
// chose the file (a file dialog, a typed path) or it lies in the program's own
// folders (its data, the memo files, the basket), where any link is the
// user's own; the file the link points to is replaced and the link kept.
// ReplaceLinks: the program named the file itself in a folder the user may
// not own (browse files, thumbnails, pages, exported memo texts); a link in
// its place is replaced by a regular file and its target is never written.
enum class TLinkPolicy { FollowLinks, ReplaceLinks };
