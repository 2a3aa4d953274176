// Keeps the folder's library non-empty until its first real source lands; delete then.
namespace velkor_placeholder_ui {}
