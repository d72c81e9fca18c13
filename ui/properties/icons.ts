// The icons the properties panel draws without loading the whole set: the type icons, the
// default key icons and its own marks. Other names come from the full set once it is loaded.

import { iconMarkup, loadIconSet } from '../core/icons/icon-picker';
import textAlignLeft from '@phosphor-icons/core/assets/regular/text-align-left.svg?raw';
import list from '@phosphor-icons/core/assets/regular/list.svg?raw';
import binary from '@phosphor-icons/core/assets/regular/binary.svg?raw';
import checkSquare from '@phosphor-icons/core/assets/regular/check-square.svg?raw';
import calendarBlank from '@phosphor-icons/core/assets/regular/calendar-blank.svg?raw';
import clock from '@phosphor-icons/core/assets/regular/clock.svg?raw';
import tag from '@phosphor-icons/core/assets/regular/tag.svg?raw';
import arrowBendUpRight from '@phosphor-icons/core/assets/regular/arrow-bend-up-right.svg?raw';
import textAa from '@phosphor-icons/core/assets/regular/text-aa.svg?raw';
import magnifyingGlass from '@phosphor-icons/core/assets/regular/magnifying-glass.svg?raw';
import warningOctagon from '@phosphor-icons/core/assets/regular/warning-octagon.svg?raw';
import star from '@phosphor-icons/core/assets/regular/star.svg?raw';
import imageBroken from '@phosphor-icons/core/assets/regular/image-broken.svg?raw';
import eyeSlash from '@phosphor-icons/core/assets/regular/eye-slash.svg?raw';
import image from '@phosphor-icons/core/assets/regular/image.svg?raw';
import images from '@phosphor-icons/core/assets/regular/images.svg?raw';
import prohibit from '@phosphor-icons/core/assets/regular/prohibit.svg?raw';
import cursor from '@phosphor-icons/core/assets/regular/cursor.svg?raw';
import githubLogo from '@phosphor-icons/core/assets/regular/github-logo.svg?raw';
import palette from '@phosphor-icons/core/assets/regular/palette.svg?raw';
import info from '@phosphor-icons/core/assets/regular/info.svg?raw';
import warning from '@phosphor-icons/core/assets/regular/warning.svg?raw';
import link from '@phosphor-icons/core/assets/regular/link.svg?raw';
import plus from '@phosphor-icons/core/assets/regular/plus.svg?raw';
import x from '@phosphor-icons/core/assets/regular/x.svg?raw';
import caretRight from '@phosphor-icons/core/assets/regular/caret-right.svg?raw';
import clockCounterClockwise from '@phosphor-icons/core/assets/regular/clock-counter-clockwise.svg?raw';

const inner = (svg: string) => svg.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\s*$/, '');

const BUILT_IN: Record<string, string> = {
  'text-align-left': inner(textAlignLeft),
  'list': inner(list),
  'binary': inner(binary),
  'check-square': inner(checkSquare),
  'calendar-blank': inner(calendarBlank),
  'clock': inner(clock),
  'tag': inner(tag),
  'arrow-bend-up-right': inner(arrowBendUpRight),
  'text-aa': inner(textAa),
  'magnifying-glass': inner(magnifyingGlass),
  'warning-octagon': inner(warningOctagon),
  'star': inner(star),
  'image-broken': inner(imageBroken),
  'eye-slash': inner(eyeSlash),
  'image': inner(image),
  'images': inner(images),
  'prohibit': inner(prohibit),
  'cursor': inner(cursor),
  'github-logo': inner(githubLogo),
  'palette': inner(palette),
  'info': inner(info),
  'warning': inner(warning),
  'link': inner(link),
  'plus': inner(plus),
  'x': inner(x),
  'caret-right': inner(caretRight),
  // The set this build bundles names it so.
  history: inner(clockCounterClockwise),
};

/// Whether the panel can draw an icon without the full set.
export const isBuiltInIcon = (name: string) => Object.hasOwn(BUILT_IN, name);

/// The inner SVG markup of an icon (view box 0 0 256 256), or null while it is not at hand.
export function iconInner(name: string): string | null {
  return BUILT_IN[name] ?? iconMarkup(name);
}

/// Loads the full set for an icon the panel does not carry; resolves false when it fails.
export function loadIcon(name: string): Promise<boolean> {
  if (iconInner(name) !== null) return Promise.resolve(true);
  return loadIconSet().then(
    () => iconInner(name) !== null,
    () => false,
  );
}
