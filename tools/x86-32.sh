# Sourced: can this machine run 32-bit x86 programs, natively or through qemu's user-mode
# emulator? Answers come from running a small program, never from the kernel's name: machines of
# one kind have differed. Needs binutils; $deps names a folder for the probe.

_binfmt=/proc/sys/fs/binfmt_misc
_entry=$_binfmt/qemu-i386

_x86_as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# A static 32-bit Linux program that only exits with 42.
_x86_build_probe() {  # _x86_build_probe PATH
  local tmp
  tmp=$(mktemp -d)
  printf '.globl _start\n_start:\n movl $1, %%eax\n movl $42, %%ebx\n int $0x80\n' > "$tmp/probe.s"
  as --32 "$tmp/probe.s" -o "$tmp/probe.o" && ld -m elf_i386 "$tmp/probe.o" -o "$1"
  local made=$?
  rm -rf "$tmp"
  return $made
}

x86_probe_path() {
  local probe=$deps/x86-32-probe
  [ -x "$probe" ] || _x86_build_probe "$probe" || return 1
  echo "$probe"
}

# The same program with one byte of the ELF identification's padding set. The kernel's own ELF
# loader never reads the padding, so it runs this one exactly when the processor and kernel run
# 32-bit code; every binfmt_misc entry for x86 (qemu's among them) matches the padding as zeros,
# so no emulator takes it. Asking this way changes nothing that other programs see: switching
# the emulator's entry off for the question made every 32-bit program started meanwhile on the
# machine fail, Wine's loader included.
x86_native_probe_path() {
  local probe=$deps/x86-32-native-probe
  if [ ! -x "$probe" ]; then
    _x86_build_probe "$probe.tmp" || return 1
    printf '\001' | dd of="$probe.tmp" bs=1 seek=9 conv=notrunc status=none || return 1
    mv "$probe.tmp" "$probe"
  fi
  echo "$probe"
}

_x86_runs() {  # _x86_runs PROBE: it ran and exited with 42
  local status=0
  "$1" 2>/dev/null || status=$?
  [ "$status" = 42 ]
}

x86_probe_runs() {
  local probe
  probe=$(x86_probe_path) || return 1
  _x86_runs "$probe"
}

x86_runs_natively() {
  local probe
  probe=$(x86_native_probe_path) || return 1
  _x86_runs "$probe"
}

# Hands 32-bit x86 ELF programs to qemu-i386-static. The F flag opens the emulator now, so it
# is found from any mount namespace or chroot Wine may use; it also means that an entry made
# before the emulator was replaced keeps running the old one, so `renew` makes it anew.
x86_register_emulator() {  # x86_register_emulator [renew]
  command -v qemu-i386-static >/dev/null || return 1
  if [ ! -f "$_binfmt/register" ]; then
    _x86_as_root mount -t binfmt_misc binfmt_misc "$_binfmt" 2>/dev/null || return 1
  fi
  if [ -f "$_entry" ]; then
    grep -q '^interpreter /usr/bin/qemu-i386-static$' "$_entry" || return 1  # someone else's
    if [ "${1:-}" != renew ]; then
      head -n 1 "$_entry" | grep -qx enabled || _x86_as_root sh -c "echo 1 > $_entry"
      return 0
    fi
    _x86_as_root sh -c "echo -1 > $_entry"
  fi
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  _x86_as_root sh -c "printf '%s' ':qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F' > $_binfmt/register"
}

# The mode install-deps.sh found: native, emulated, or "none: <reason>".
x86_mode() {
  local file=${1:-$deps}/x86-32
  if [ -f "$file" ]; then cat "$file"; else echo "none: tools/install-deps.sh has not been run"; fi
}
