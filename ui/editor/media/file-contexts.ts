// The image, embed and banner contexts of one open file, made once per file and reading its
// current path at call time (a rename needs no rebuild).

import type { FileContext } from '../file-context';
import { appMediaEnvironment, bannerContext, embedContext, imageContext, type BannerContext, type EmbedContext, type ImageContext } from './contexts';

type Contexts = { image: ImageContext; embed: EmbedContext; banner: BannerContext };
const byFile = new WeakMap<FileContext, Contexts>();

export function fileMediaContexts(file: FileContext): Contexts {
  let found = byFile.get(file);
  if (!found) {
    const env = appMediaEnvironment(() => file.path);
    found = { image: imageContext(env), embed: embedContext(env), banner: bannerContext(env) };
    byFile.set(file, found);
  }
  return found;
}
