// The thumbnail worker: decodes a picture off the page's thread (orientation tag applied),
// draws it small on an off-screen canvas and answers a WebP copy, or null when the full picture
// is to be shown. One message at a time; decoded pictures are released in every case.

import { thumbnailSize, type ThumbnailFit } from './thumbnail-size';

type Request = { id: number; blob: Blob; width: number; height: number; fit: ThumbnailFit };

const scope = self as unknown as { onmessage: ((e: MessageEvent<Request>) => void) | null; postMessage: (m: unknown) => void };

async function thumbnail(req: Request): Promise<Blob | null> {
  let picture: ImageBitmap | null = null;
  let small: ImageBitmap | null = null;
  try {
    picture = await createImageBitmap(req.blob, { imageOrientation: 'from-image' });
    const size = thumbnailSize(picture.width, picture.height, req.width, req.height, req.fit);
    if (!size) return null;
    small = await createImageBitmap(picture, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
    const canvas = new OffscreenCanvas(size.width, size.height);
    const ctx = canvas.getContext('2d');
    if (!ctx) return null;
    ctx.drawImage(small, 0, 0);
    return await canvas.convertToBlob({ type: 'image/webp', quality: 0.85 });
  } catch {
    return null;
  } finally {
    picture?.close();
    small?.close();
  }
}

scope.onmessage = (e) => {
  const req = e.data;
  void thumbnail(req).then((blob) => scope.postMessage({ id: req.id, blob }));
};
